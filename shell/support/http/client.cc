#include "shell/support/http/client.h"

#include "shell/support/base/ascii.h"
#include "shell/support/http/transfer.h"
#include "shell/support/http/trust.h"
#include "shell/support/http/url_target.h"

namespace orvel::http {
namespace {

void remove_header(std::vector<Header>& headers, std::string_view name) {
  std::erase_if(headers, [&](const Header& h) { return ascii_iequals(h.name, name); });
}

bool is_redirect(std::uint16_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

const std::string* find_header(const std::vector<Header>& headers, std::string_view name) {
  for (const Header& h : headers) {
    if (ascii_iequals(h.name, name)) return &h.value;
  }
  return nullptr;
}

}  // namespace

Expected<HttpClient, HttpError> HttpClient::create(ClientOptions options) {
  if (!detail::curl_ready()) {
    return unexpected(HttpError{ErrorKind::Builder, std::nullopt, "libcurl could not start"});
  }
  if (!options.proxies) options.proxies = ProxySettings::from_environment();
  return HttpClient(std::make_shared<const ClientOptions>(std::move(options)));
}

HttpRequest HttpClient::get(std::string_view url) const { return request("GET", url); }

HttpRequest HttpClient::request(std::string_view method, std::string_view url) const {
  HttpRequest r(options_, std::string(method), std::string(url));
  r.headers_.push_back({"accept", "*/*"});
  return r;
}

HttpRequest& HttpRequest::header(std::string name, std::string value) {
  if (ascii_iequals(name, "accept")) remove_header(headers_, "accept");  // the default gives way
  headers_.push_back({std::move(name), std::move(value)});
  return *this;
}

HttpRequest& HttpRequest::body(Bytes bytes) {
  body_ = std::move(bytes);
  return *this;
}

HttpRequest& HttpRequest::cancel_on(CancelSignal signal) {
  cancel_ = std::move(signal);
  return *this;
}

Expected<HttpResponse, HttpError> HttpRequest::send() const {
  auto first = parse_target(url_);
  if (!first) return unexpected(HttpError{ErrorKind::Builder, std::nullopt, "not a URL"});
  if (!first->is_http() || first->host.empty()) {
    return unexpected(HttpError{ErrorKind::Builder, first->href, "URL scheme is not allowed"});
  }

  const ClientOptions& opts = *options_;
  Target current = std::move(*first);
  std::string method = method_;
  std::vector<Header> headers = headers_;
  std::optional<Bytes> body = body_;
  unsigned followed = 0;
  detail::Transfer::Multi multi;

  for (;;) {
    if (cancel_ && cancel_->fired()) {
      return unexpected(HttpError{ErrorKind::Canceled, std::nullopt, "canceled"});
    }
    detail::Hop hop;
    hop.url = current.href;
    hop.method = method;
    hop.headers = headers;
    if (opts.cookies) {
      remove_header(hop.headers, "cookie");
      if (auto cookie = opts.cookies->header_for(current))
        hop.headers.push_back({"cookie", *cookie});
    }
    hop.body = body ? &*body : nullptr;
    hop.proxy = opts.proxies ? opts.proxies->for_target(current) : std::nullopt;
    hop.connect_timeout = opts.connect_timeout;
    hop.trust_pem =
        opts.trust_override_pem ? std::string_view(*opts.trust_override_pem) : trust_roots_pem();
    hop.cancel = cancel_;

    auto started = detail::Transfer::start(hop, std::move(multi));
    if (!started) return unexpected(std::move(started).error());
    std::unique_ptr<detail::Transfer> transfer = std::move(*started);
    auto head = transfer->await_head();
    if (!head) return unexpected(std::move(head).error());

    if (opts.cookies) {
      std::vector<std::string> set_cookie;
      for (const Header& h : transfer->headers()) {
        if (h.name == "set-cookie") set_cookie.push_back(h.value);
      }
      if (!set_cookie.empty()) opts.cookies->store(current, set_cookie);
    }

    std::uint16_t status = transfer->status();
    const std::string* location = find_header(transfer->headers(), "location");
    if (!is_redirect(status) || opts.max_redirects == 0 || location == nullptr) {
      return HttpResponse(std::move(transfer), current.href);
    }
    auto next = resolve_location(current, *location);
    if (!next) return HttpResponse(std::move(transfer), current.href);
    if (followed >= opts.max_redirects) {
      return unexpected(HttpError{ErrorKind::Redirect, current.href, "too many redirects"});
    }
    if (!next->is_http() || next->host.empty()) {
      return unexpected(HttpError{ErrorKind::Builder, next->href, "URL scheme is not allowed"});
    }
    ++followed;

    // The follow-up request.
    if (status == 303 ? method != "HEAD" : (status <= 302 && method == "POST")) {
      method = "GET";
      body.reset();
      for (const char* name : {"content-type", "content-length", "content-encoding",
                               "content-language", "content-location", "transfer-encoding"}) {
        remove_header(headers, name);
      }
    }
    if (next->host != current.host || next->port != current.port) {
      for (const char* name :
           {"authorization", "cookie", "cookie2", "proxy-authorization", "www-authenticate"}) {
        remove_header(headers, name);
      }
    }
    remove_header(headers, "referer");
    if (!(current.scheme == "https" && next->scheme == "http")) {
      headers.push_back({"referer", referer_text(current)});
    }
    multi = transfer->release_multi();
    current = std::move(*next);
  }
}

}  // namespace orvel::http
