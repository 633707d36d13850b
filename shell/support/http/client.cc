#include "shell/support/http/client.h"

#include "shell/support/base/ascii.h"
#include "shell/support/http/loop.h"
#include "shell/support/http/transfer.h"
#include "shell/support/http/url_target.h"
#include "shell/support/http/wait.h"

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

// One request from its first hop to its final head: the hops' transfers one after the other,
// the cookie store asked and told at each, redirects followed by their rules. Loop thread.
class Exchange : public std::enable_shared_from_this<Exchange> {
 public:
  Exchange(std::shared_ptr<const detail::ClientSetup> setup, std::string method, std::string url,
           std::vector<Header> headers, std::optional<Bytes> body,
           std::optional<CancelSignal> cancel, HeadDone done)
      : setup_(std::move(setup)),
        method_(std::move(method)),
        url_(std::move(url)),
        headers_(std::move(headers)),
        body_(std::move(body)),
        cancel_(std::move(cancel)),
        done_(std::move(done)) {}

  void start() {
    auto first = parse_target(url_);
    if (!first) return finish(unexpected(HttpError{ErrorKind::Builder, std::nullopt, "not a URL"}));
    if (!first->is_http() || first->host.empty()) {
      return finish(
          unexpected(HttpError{ErrorKind::Builder, first->href, "URL scheme is not allowed"}));
    }
    current_ = std::move(*first);
    if (cancel_) {
      // The cancel comes from any thread; it reaches the exchange through the loop.
      cancel_->on_fire([weak = weak_from_this(), loop = std::weak_ptr<Loop>(setup_->options.loop)] {
        if (auto l = loop.lock()) {
          l->post([weak](bool live) {
            if (auto self = weak.lock(); self && live) self->cancel();
          });
        }
      });
    }
    next_hop();
  }

  void cancel() {
    if (transfer_) {
      transfer_->cancel();  // its head callback ends the exchange
    } else {
      finish(unexpected(detail::canceled_error()));
    }
  }

  void finish(Expected<HttpResponse, HttpError> result) {
    if (transfer_) {
      transfer_->cancel();  // a hop that is not handed out ends with its connection
      transfer_.reset();
    }
    if (!done_) return;
    HeadDone done = std::move(done_);
    done_ = nullptr;
    done(std::move(result));
  }

 private:
  void next_hop() {
    if (cancel_ && cancel_->fired()) return finish(unexpected(detail::canceled_error()));
    const ClientOptions& opts = setup_->options;
    detail::Hop hop;
    hop.url = current_.href;
    hop.method = method_;
    hop.headers = headers_;
    if (opts.cookies) {
      remove_header(hop.headers, "cookie");
      if (auto cookie = opts.cookies->header_for(current_))
        hop.headers.push_back({"cookie", *cookie});
    }
    hop.body = body_ ? &*body_ : nullptr;
    hop.proxy = opts.proxies ? opts.proxies->for_target(current_) : std::nullopt;
    hop.connect_timeout = opts.connect_timeout;
    hop.trust = setup_->trust;

    auto started = detail::Transfer::start(
        hop, opts.loop, [self = shared_from_this()](Status<HttpError> head) { self->head(head); });
    if (!started) return finish(unexpected(std::move(started).error()));
    transfer_ = std::move(*started);
  }

  void head(const Status<HttpError>& arrived) {
    if (!arrived) return finish(unexpected(arrived.error()));
    const ClientOptions& opts = setup_->options;
    if (opts.cookies) {
      std::vector<std::string> set_cookie;
      for (const Header& h : transfer_->headers()) {
        if (h.name == "set-cookie") set_cookie.push_back(h.value);
      }
      if (!set_cookie.empty()) opts.cookies->store(current_, set_cookie);
    }

    std::uint16_t status = transfer_->status();
    const std::string* location = find_header(transfer_->headers(), "location");
    std::optional<Target> next;
    if (is_redirect(status) && opts.max_redirects != 0 && location != nullptr) {
      next = resolve_location(current_, *location);
    }
    if (!next) return deliver();
    if (followed_ >= opts.max_redirects) {
      return finish(
          unexpected(HttpError{ErrorKind::Redirect, current_.href, "too many redirects"}));
    }
    if (!next->is_http() || next->host.empty()) {
      return finish(
          unexpected(HttpError{ErrorKind::Builder, next->href, "URL scheme is not allowed"}));
    }
    ++followed_;

    // The follow-up request.
    if (status == 303 ? method_ != "HEAD" : (status <= 302 && method_ == "POST")) {
      method_ = "GET";
      body_.reset();
      for (const char* name : {"content-type", "content-length", "content-encoding",
                               "content-language", "content-location", "transfer-encoding"}) {
        remove_header(headers_, name);
      }
    }
    if (next->host != current_.host || next->port != current_.port) {
      for (const char* name :
           {"authorization", "cookie", "cookie2", "proxy-authorization", "www-authenticate"}) {
        remove_header(headers_, name);
      }
    }
    remove_header(headers_, "referer");
    if (!(current_.scheme == "https" && next->scheme == "http")) {
      headers_.push_back({"referer", referer_text(current_)});
    }
    transfer_->cancel();  // the redirect's own body is not read
    transfer_.reset();
    current_ = std::move(*next);
    next_hop();
  }

  // The final head: the response takes the transfer, and the cancel signal now ends its body.
  void deliver() {
    std::shared_ptr<detail::Transfer> t = std::move(transfer_);
    if (cancel_) {
      cancel_->on_fire([weak = std::weak_ptr<detail::Transfer>(t),
                        loop = std::weak_ptr<Loop>(setup_->options.loop)] {
        if (auto l = loop.lock()) {
          l->post([weak](bool live) {
            if (auto transfer = weak.lock(); transfer && live) transfer->cancel();
          });
        }
      });
    }
    finish(HttpResponse(std::move(t), current_.href));
  }

  std::shared_ptr<const detail::ClientSetup> setup_;
  std::string method_;
  std::string url_;
  std::vector<Header> headers_;
  std::optional<Bytes> body_;
  std::optional<CancelSignal> cancel_;
  HeadDone done_;
  Target current_;
  unsigned followed_ = 0;
  std::shared_ptr<detail::Transfer> transfer_;  // the current hop
};

}  // namespace

Expected<HttpClient, HttpError> HttpClient::create(ClientOptions options) {
  if (!detail::curl_ready()) {
    return unexpected(HttpError{ErrorKind::Builder, std::nullopt, "libcurl could not start"});
  }
  auto setup = std::make_shared<detail::ClientSetup>();
  setup->trust = options.trust_override_pem ? trust_store_from_pem(*options.trust_override_pem)
                                            : built_in_trust_store();
  if (!setup->trust) {
    return unexpected(HttpError{ErrorKind::Builder, std::nullopt, "no usable root certificate"});
  }
  if (!options.proxies) options.proxies = ProxySettings::from_environment();
  if (!options.loop) options.loop = Loop::shared();
  setup->options = std::move(options);
  return HttpClient(std::move(setup));
}

HttpRequest HttpClient::get(std::string_view url) const { return request("GET", url); }

HttpRequest HttpClient::request(std::string_view method, std::string_view url) const {
  HttpRequest r(setup_, std::string(method), std::string(url));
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

void HttpRequest::send(HeadDone done) const {
  auto exchange =
      std::make_shared<Exchange>(setup_, method_, url_, headers_, body_, cancel_, std::move(done));
  setup_->options.loop->post([exchange](bool live) {
    if (live)
      exchange->start();
    else
      exchange->finish(unexpected(detail::canceled_error()));
  });
}

Expected<HttpResponse, HttpError> HttpRequest::send() const {
  return detail::wait_for<Expected<HttpResponse, HttpError>>(
      *setup_->options.loop, [&](auto done) { send(std::move(done)); });
}

}  // namespace orvel::http
