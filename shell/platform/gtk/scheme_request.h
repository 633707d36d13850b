// A request on a custom URL scheme, as WebKitGTK hands it over: read whole (body included)
// before the shell's handler sees it, answered from any thread.
#pragma once

#include <atomic>
#include <memory>

#include "shell/platform/gtk/gobject_ptr.h"
#include "shell/platform/gtk/gtk_includes.h"
#include "shell/platform/platform.h"

namespace orvel::platform::gtk {

// True while the web view with this id exists (main thread only).
using ViewAlive = bool (*)(WebViewId);

class GtkSchemeRequest final : public SchemeRequest,
                               public std::enable_shared_from_this<GtkSchemeRequest> {
 public:
  // Main thread. Reads method, URI and headers; the body is read by start().
  GtkSchemeRequest(WebKitURISchemeRequest* request, WebViewId view, ViewAlive alive);
  ~GtkSchemeRequest() override;

  // Main thread: reads the body whole and then calls handler, at once for a small body, on a
  // later turn of the main loop for a large one. A body that cannot be read fails the request
  // without calling the handler.
  static void start(std::shared_ptr<GtkSchemeRequest> request, SchemeHandler handler);

  WebViewId webview() const override { return view_id_; }
  const std::string& method() const override { return method_; }
  const std::string& uri() const override { return uri_; }
  const HeaderList& headers() const override { return headers_; }
  std::vector<std::uint8_t> take_body() override { return std::move(body_); }
  // Any thread. Posted to the main thread unless already there; dropped when the web view is
  // gone (WebKit itself ignores an answer to a request it has cancelled).
  void finish(int status, HeaderList headers, std::vector<std::uint8_t> body) override;
  void abandon() override;

 private:
  // Ends the request with the error (taken), without calling the handler.
  void fail(GError* error);
  void deliver(int status, HeaderList headers, std::vector<std::uint8_t> body);

  GObjectPtr<WebKitURISchemeRequest> request_;
  GWeakRef view_;
  WebViewId view_id_;
  ViewAlive alive_;
  std::string method_;
  std::string uri_;
  HeaderList headers_;
  std::vector<std::uint8_t> body_;
  std::atomic<bool> finished_{false};
};

}  // namespace orvel::platform::gtk
