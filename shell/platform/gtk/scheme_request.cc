#include "shell/platform/gtk/scheme_request.h"

#include <cstdio>

#include "shell/platform/gtk/body_reader.h"
#include "shell/platform/gtk/main_thread.h"
#include "shell/platform/gtk/ready_stream.h"
#include "shell/support/base/ascii.h"

namespace orvel::platform::gtk {

namespace {

void add_header(const char* name, const char* value, gpointer data) {
  static_cast<HeaderList*>(data)->emplace_back(name, value);
}

constexpr std::size_t kFirstChunk = 16 * 1024;

}  // namespace

GtkSchemeRequest::GtkSchemeRequest(WebKitURISchemeRequest* request, WebViewId view, ViewAlive alive)
    : request_(GObjectPtr<WebKitURISchemeRequest>::ref(request)), view_id_(view), alive_(alive) {
  g_weak_ref_init(&view_, webkit_uri_scheme_request_get_web_view(request));
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  method_ = method != nullptr ? method : "GET";
  uri_ = webkit_uri_scheme_request_get_uri(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(headers, add_header, &headers_);
  }
}

GtkSchemeRequest::~GtkSchemeRequest() {
  g_weak_ref_clear(&view_);
  if (!on_main_thread() && request_) {
    // WebKit objects are released on the main thread only.
    WebKitURISchemeRequest* request = request_.release();
    post_main([request] { g_object_unref(request); });
  }
}

void GtkSchemeRequest::start(std::shared_ptr<GtkSchemeRequest> request, SchemeHandler handler) {
  // The body is already in this process (WebKit hands it over from memory or from a blob's
  // file). Most calls carry a few bytes: they are read here at once, through a stack buffer, so
  // that a small body costs one exact allocation.
  GObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request->request_.get()));
  if (!stream) {
    handler(std::move(request));
    return;
  }
  std::uint8_t first[kFirstChunk];
  gsize count = 0;
  GError* error = nullptr;
  if (!g_input_stream_read_all(stream.get(), first, sizeof first, &count, nullptr, &error)) {
    request->fail(error);
    return;
  }
  request->body_.assign(first, first + count);
  if (count < sizeof first) {
    handler(std::move(request));
    return;
  }
  // A large body: the rest is read on a later turn of the main loop. By then WebKit has let
  // go of the message that brought the request, which held the body once more besides the
  // request's own copy.
  std::shared_ptr<GInputStream> rest(stream.release(), [](GInputStream* s) { g_object_unref(s); });
  post_main([request = std::move(request), handler = std::move(handler), rest]() mutable {
    GError* failure = nullptr;
    const bool read = read_body_rest(rest.get(), request->body_, &failure);
    rest.reset();  // the stream's own buffers go before the command runs
    if (!read) {
      request->fail(failure);
      return;
    }
    handler(std::move(request));
  });
}

void GtkSchemeRequest::fail(GError* error) {
  finished_.store(true);
  webkit_uri_scheme_request_finish_error(request_.get(), error);
  g_error_free(error);
}

void GtkSchemeRequest::finish(int status, HeaderList headers, std::vector<std::uint8_t> body) {
  if (finished_.exchange(true)) return;  // at most once
  if (on_main_thread()) {
    deliver(status, std::move(headers), std::move(body));
    return;
  }
  post_main([self = shared_from_this(), status, h = std::move(headers),
             b = std::move(body)]() mutable { self->deliver(status, std::move(h), std::move(b)); });
}

void GtkSchemeRequest::abandon() {
  if (finished_.exchange(true)) return;
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&view_));
  const bool alive = view != nullptr && alive_(view_id_);
  if (view != nullptr) g_object_unref(view);
  if (!alive) return;
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CLOSED, "request ended");
  webkit_uri_scheme_request_finish_error(request_.get(), error);
  g_error_free(error);
}

void GtkSchemeRequest::deliver(int status, HeaderList headers, std::vector<std::uint8_t> body) {
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&view_));
  const bool alive = view != nullptr && alive_(view_id_);
  if (view != nullptr) g_object_unref(view);
  if (!alive) return;

  // The answer's bytes move into the stream without a copy.
  auto* owned = new std::vector<std::uint8_t>(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(),
      [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, owned);
  const auto size = static_cast<gint64>(g_bytes_get_size(bytes));
  GObjectPtr<GInputStream> stream(ready_stream_new(bytes));
  g_bytes_unref(bytes);

  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers) {
    soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
    if (ascii_iequals(name, "Content-Type")) {
      webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
    }
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);  // takes them
  webkit_uri_scheme_request_finish_with_response(request_.get(), response.get());
}

}  // namespace orvel::platform::gtk
