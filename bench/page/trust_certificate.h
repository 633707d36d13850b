// For the bare GTK + WebKitGTK baselines: trusts the local benchmark server's throwaway
// certificate for the host of the page's URL, as the program does for its built-in test
// certificate.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#pragma GCC diagnostic pop

#include <cstdio>

// Main thread. False, with the reason on standard error, when the PEM file cannot be read.
inline bool trust_certificate(WebKitWebContext* context, const char* url, const char* pem_path) {
  GError* error = nullptr;
  GTlsCertificate* cert = g_tls_certificate_new_from_file(pem_path, &error);
  if (cert == nullptr) {
    std::fprintf(stderr, "%s\n", error->message);
    g_error_free(error);
    return false;
  }
  GUri* uri = g_uri_parse(url, G_URI_FLAGS_NONE, nullptr);
  webkit_web_context_allow_tls_certificate_for_host(context, cert, g_uri_get_host(uri));
  g_uri_unref(uri);
  g_object_unref(cert);
  return true;
}
