// The HTTP client: HTTP/1.1 and HTTP/2 over libcurl, TLS 1.2/1.3 checked against the built-in
// trust set, redirects followed by the client itself (at most 10 by default), proxies fixed
// when the client is created. By default a request carries "accept: */*" and only what the
// protocol needs (no user-agent, no accept-encoding, no cookies), bodies are not decoded and
// there are no time-outs of the client's own.
//
// Clients are cheap values; a request and its response are used by one thread at a time and
// block it while they wait on the network.
#pragma once

#include <chrono>
#include <cstdint>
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
};

class HttpRequest;

class HttpClient {
 public:
  // Any thread. Reads the proxy environment unless explicit proxies are given.
  static Expected<HttpClient, HttpError> create(ClientOptions options = {});

  HttpRequest get(std::string_view url) const;
  HttpRequest request(std::string_view method, std::string_view url) const;

 private:
  explicit HttpClient(std::shared_ptr<const ClientOptions> options)
      : options_(std::move(options)) {}
  std::shared_ptr<const ClientOptions> options_;  // proxies already resolved
};

class HttpRequest {
 public:
  // Adds a header line as given (a later "accept" replaces the default one).
  HttpRequest& header(std::string name, std::string value);
  HttpRequest& body(Bytes bytes);
  HttpRequest& cancel_on(CancelSignal signal);

  // Sends the request, follows redirects and waits for the final response head. Blocks the
  // calling thread.
  Expected<HttpResponse, HttpError> send() const;

 private:
  friend class HttpClient;
  HttpRequest(std::shared_ptr<const ClientOptions> options, std::string method, std::string url)
      : options_(std::move(options)), method_(std::move(method)), url_(std::move(url)) {}

  std::shared_ptr<const ClientOptions> options_;
  std::string method_;
  std::string url_;
  std::vector<Header> headers_;
  std::optional<Bytes> body_;
  std::optional<CancelSignal> cancel_;
};

}  // namespace orvel::http
