// The start-up and memory baseline: the least a GTK + WebKitGTK program does to show a page.
// One window with one web view on a web context of its own, the same content size as the
// program's window, loading the URL given as its first argument; with a second argument, a PEM
// certificate that the web view accepts for that URL's host (the local test server's).
//
//   bench_minimal_webview URL [CERT.pem]
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#pragma GCC diagnostic pop

#include <cstdio>

#include "bench/page/trust_certificate.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s URL [CERT.pem]\n", argv[0]);
    return 2;
  }
  gtk_init(nullptr, nullptr);
  WebKitWebContext* context = webkit_web_context_new();
  if (argc > 2 && !trust_certificate(context, argv[1], argv[2])) return 1;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1366, 768);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(context);
  return 0;
}
