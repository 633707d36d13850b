// The HTTP client: HTTP/1.1 and HTTP/2 over libcurl, TLS 1.2/1.3 checked against the built-in
// trust set, redirects followed by the client itself (at most 10 by default), proxies fixed
// when the client is created. By default a request carries "accept: */*" and only what the
// protocol needs (no user-agent, no accept-encoding, no cookies), bodies are not decoded and
// there are no time-outs of the client's own.
//
// Clients are cheap values. Every request runs on one network thread (loop.h): send() and the
// body reads take a callback that runs there once, so that a request waiting on a server holds
// no thread. The blocking forms of send() and of the reads are for tests and benchmarks.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/support/base/expected.h"
#include "shell/support/http/cancel.h"
#include "shell/support/http/cookies.h"
#include "shell/support/http/error.h"
#include "shell/support/http/proxy.h"
#include "shell/support/http/response.h"
#include "shell/support/http/trust.h"

namespace orvel::http {

inline constexpr unsigned kDefaultMaxRedirects = 10;

struct ClientOptions {
  // Limit for establishing a connection; none: no limit of the client's own.
  std::optional<std::chrono::milliseconds> connect_timeout;
  // 0: redirects are returned as they are; n: at most n are followed, the next one fails.
  unsigned max_redirects = kDefaultMaxRedirects;
  // Explicit proxies; none: taken from the environment when the client is created.
  std::optional<ProxySettings> proxies;
  // Shared by every request of the client when set.
  std::shared_ptr<CookieStore> cookies;
  // Replaces the built-in trust set; for tests of the client itself only.
  std::optional<std::string> trust_override_pem;
  // The loop the requests run on; none: the process's loop.
  std::shared_ptr<Loop> loop;
};

// The final response head after any redirects, or why there is none.
using HeadDone = std::function<void(Expected<HttpResponse, HttpError>)>;

namespace detail {
// What the requests of one client share: its options, resolved.
struct ClientSetup {
  ClientOptions options;  // proxies resolved, loop set
  TrustStore trust;
};
}  // namespace detail

class HttpRequest;
namespace detail {
class Exchange;
}

class HttpClient {
 public:
  // Any thread. Reads the proxy environment unless explicit proxies are given.
  static Expected<HttpClient, HttpError> create(ClientOptions options = {});

  HttpRequest get(std::string_view url) const;
  HttpRequest request(std::string_view method, std::string_view url) const;

 private:
  explicit HttpClient(std::shared_ptr<const detail::ClientSetup> setup)
      : setup_(std::move(setup)) {}
  std::shared_ptr<const detail::ClientSetup> setup_;
};

class HttpRequest {
 public:
  // Adds a header line as given (a later "accept" replaces the default one).
  HttpRequest& header(std::string name, std::string value);
  HttpRequest& body(Bytes bytes);
  HttpRequest& cancel_on(CancelSignal signal);

  // Any thread. Sends the request on the client's loop and follows redirects; `done` runs
  // once, on the loop thread, with the final response head or the error. The cookie store is
  // asked and told on the loop thread.
  void send(HeadDone done) const;
  // The same, waiting on the calling thread (never the loop's).
  Expected<HttpResponse, HttpError> send() const;

 private:
  friend class HttpClient;
  friend class detail::Exchange;  // sends it, hop by hop
  HttpRequest(std::shared_ptr<const detail::ClientSetup> setup, std::string method, std::string url)
      : setup_(std::move(setup)), method_(std::move(method)), url_(std::move(url)) {}

  std::shared_ptr<const detail::ClientSetup> setup_;
  std::string method_;
  std::string url_;
  std::vector<Header> headers_;
  std::optional<Bytes> body_;
  std::optional<CancelSignal> cancel_;
};

}  // namespace orvel::http
