// The baseline of bench/body_memory/run.sh: what WebKitGTK itself holds in the UI process for a
// large request body on a custom URL scheme, with none of the program's bridge. One window, one
// web view on a web context of its own (as bench_minimal_webview), loading URL, with the URL
// scheme "benchbare" whose handler reads each POST body to /sink and answers its length as
// text, and answers any other request with its own URL (for many calls with long names):
//
//   bench_body_bare URL CERT.pem drop|keep
//
// The body is read on a later turn of the main loop, as the program reads a large one. "drop"
// reads it through one 1 MiB buffer and keeps nothing (WebKit's share alone);
// "keep" reads it with the program's own body reader into one buffer of the body's size, held
// until the answer is given (WebKit's share plus one copy, the least the program can hold).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#pragma GCC diagnostic pop

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench/page/trust_certificate.h"
#include "shell/platform/gtk/body_reader.h"

namespace {

bool g_keep = false;

// The body's length, or -1 when it could not be read.
long long read_body(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return 0;
  long long total = -1;
  if (g_keep) {
    std::vector<std::uint8_t> body;
    if (orvel::platform::gtk::read_body_rest(stream, body, nullptr))
      total = static_cast<long long>(body.size());
  } else {
    std::vector<std::uint8_t> piece(1024 * 1024);
    total = 0;
    for (;;) {
      gsize count = 0;
      if (!g_input_stream_read_all(stream, piece.data(), piece.size(), &count, nullptr, nullptr)) {
        total = -1;
        break;
      }
      total += static_cast<long long>(count);
      if (count < piece.size()) break;
    }
  }
  g_object_unref(stream);
  return total;
}

// Answers a request (taken). A body is read on a later turn of the main loop, as the program
// reads a large one: by then WebKit has let go of the message that brought the request.
gboolean answer(gpointer data) {
  auto* request = static_cast<WebKitURISchemeRequest*>(data);
  // POST /sink: the body's length; any other path: the URL itself (as long as a refusal that
  // names a command is).
  const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  const std::string text =
      uri.ends_with("/sink") ? std::to_string(read_body(request)) : std::string(uri);
  GBytes* bytes = g_bytes_new(text.data(), text.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(text.size()));
  g_object_unref(stream);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_response_set_content_type(response, "text/plain");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(request);
  return G_SOURCE_REMOVE;
}

void on_scheme(WebKitURISchemeRequest* request, gpointer) {
  const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  if (uri.ends_with("/sink")) {
    g_idle_add(answer, g_object_ref(request));
  } else {
    answer(g_object_ref(request));  // at once, as the program refuses an unknown command
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[3], "drop") != 0 && std::strcmp(argv[3], "keep") != 0)) {
    std::fprintf(stderr, "usage: %s URL CERT.pem drop|keep\n", argv[0]);
    return 2;
  }
  g_keep = std::strcmp(argv[3], "keep") == 0;
  gtk_init(nullptr, nullptr);
  WebKitWebContext* context = webkit_web_context_new();
  if (!trust_certificate(context, argv[1], argv[2])) return 1;
  webkit_web_context_register_uri_scheme(context, "benchbare", on_scheme, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "benchbare");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "benchbare");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1366, 768);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(context);
  return 0;
}
