/*
 * Takes a request from the caller to its final response head, following redirects on the way.
 * HttpClient fixes options, trust store and loop in a setup its requests share; send() copies the
 * request into an Exchange and posts it to the loop. The Exchange runs one Transfer per hop:
 * next_hop() starts it, and head() either prepares the next hop or hands the transfer to the
 * response. Results leave through finish(), which calls the caller back at most once.
 */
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

// Other 3xx codes, such as 300 and 304, are delivered as ordinary responses.
bool is_redirect(std::uint16_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Gives the first match, as a pointer into the vector that is valid only as long as the vector is
// unchanged.
const std::string* find_header(const std::vector<Header>& headers, std::string_view name) {
  for (const Header& h : headers) {
    if (ascii_iequals(h.name, name)) return &h.value;
  }
  return nullptr;
}

// When `signal` fires (any thread), `target` is cancelled on the loop thread, if it still exists.
template <class T>
void cancel_on_loop(const CancelSignal& signal, const std::shared_ptr<Loop>& loop,
                    std::weak_ptr<T> target) {
  // Both references are weak, so a long-lived signal keeps neither the loop nor the target alive.
  // The target is locked only in the posted task, not on the firing thread.
  signal.on_fire([target = std::move(target), loop = std::weak_ptr<Loop>(loop)] {
    if (auto l = loop.lock()) {
      l->post([target](bool live) {
        if (auto t = target.lock(); t && live) t->cancel();
      });
    }
  });
}

}  // namespace

namespace detail {

// One request from its first hop to its final head: the hops' transfers one after the other,
// the cookie store asked and told at each, redirects followed by their rules. Loop thread.
class Exchange : public std::enable_shared_from_this<Exchange> {
 public:
  Exchange(HttpRequest request, HeadDone done)
      : request_(std::move(request)), done_(std::move(done)) {}

  void start() {
    auto first = parse_target(request_.url_);
    if (!first) return finish(unexpected(HttpError{ErrorKind::Builder, std::nullopt, "not a URL"}));
    if (!first->is_http() || first->host.empty()) {
      return finish(
          unexpected(HttpError{ErrorKind::Builder, first->href, "URL scheme is not allowed"}));
    }
    current_ = std::move(*first);
    // A signal that has already fired is caught by the check in next_hop(), before a connection is
    // started.
    if (request_.cancel_) cancel_on_loop(*request_.cancel_, loop(), weak_from_this());
    next_hop();
  }

  void cancel() {
    if (transfer_) {
      transfer_->cancel();  // its head callback ends the exchange
    } else {
      // A cancel that arrives after delivery also ends up here and changes nothing, because done_
      // is then empty.
      finish(unexpected(canceled_error()));
    }
  }

  void finish(Expected<HttpResponse, HttpError> result) {
    if (transfer_) {
      transfer_->cancel();  // a hop that is not handed out ends with its connection
      transfer_.reset();
    }
    if (!done_) return;
    // The callback is taken out before it runs, so a finish() reached from inside it finds nothing
    // left to call.
    HeadDone done = std::move(done_);
    done_ = nullptr;
    done(std::move(result));
  }

 private:
  void next_hop() {
    if (request_.cancel_ && request_.cancel_->fired()) return finish(unexpected(canceled_error()));
    const ClientOptions& opts = request_.setup_->options;
    detail::Hop hop;
    hop.url = current_.href;
    hop.method = request_.method_;
    hop.headers = request_.headers_;
    // With a cookie store, the store alone decides the cookie header and one set by the caller is
    // dropped. Without a store the caller's header is sent as it is.
    if (opts.cookies) {
      remove_header(hop.headers, "cookie");
      if (auto cookie = opts.cookies->header_for(current_))
        hop.headers.push_back({"cookie", *cookie});
    }
    // Points into request_, which the exchange keeps between hops so that a 307 or 308 can send
    // the body again.
    hop.body = request_.body_ ? &*request_.body_ : nullptr;
    hop.proxy = opts.proxies ? opts.proxies->for_target(current_) : std::nullopt;
    hop.connect_timeout = opts.connect_timeout;
    hop.trust = request_.setup_->trust;

    // The callback holds a strong reference to the exchange, as the cancel listener has only a
    // weak one.
    auto started = Transfer::start(
        hop, opts.loop, [self = shared_from_this()](Status<HttpError> head) { self->head(head); });
    if (!started) return finish(unexpected(std::move(started).error()));
    transfer_ = std::move(*started);
  }

  void head(const Status<HttpError>& arrived) {
    if (!arrived) return finish(unexpected(arrived.error()));
    const ClientOptions& opts = request_.setup_->options;
    // Cookies are stored before the redirect is followed, so the next hop already sends those set
    // by this response.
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
    // A limit of 0 turns following off and delivers the redirect itself, as does a missing or
    // unusable location. With a limit of 2, the third redirect is an error.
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
    std::string& method = request_.method_;
    std::vector<Header>& headers = request_.headers_;
    // A 303 turns every method but HEAD into GET; 301 and 302 do so only for POST. A PUT answered
    // with 302 is therefore repeated as PUT with its body, as is any method after 307 or 308.
    if (status == 303 ? method != "HEAD" : (status <= 302 && method == "POST")) {
      method = "GET";
      request_.body_.reset();
      for (const char* name : {"content-type", "content-length", "content-encoding",
                               "content-language", "content-location", "transfer-encoding"}) {
        remove_header(headers, name);
      }
    }
    // Credentials are removed from the request itself, so they stay gone even if a later hop
    // returns to the first host.
    if (next->host != current_.host || next->port != current_.port) {
      for (const char* name :
           {"authorization", "cookie", "cookie2", "proxy-authorization", "www-authenticate"}) {
        remove_header(headers, name);
      }
    }
    remove_header(headers, "referer");
    // Names the URL being left, except from https to http, where it would travel unencrypted.
    if (!(current_.scheme == "https" && next->scheme == "http")) {
      headers.push_back({"referer", referer_text(current_)});
    }
    transfer_->cancel();  // the redirect's own body is not read
    transfer_.reset();
    current_ = std::move(*next);
    next_hop();
  }

  // The final head: the response takes the transfer, and the cancel signal now ends its body.
  void deliver() {
    // Moving the transfer out keeps finish() from cancelling it. Registering the signal again
    // loses no cancel, since on_fire() runs the listener at once if it has already fired.
    std::shared_ptr<Transfer> t = std::move(transfer_);
    if (request_.cancel_) cancel_on_loop(*request_.cancel_, loop(), std::weak_ptr<Transfer>(t));
    finish(HttpResponse(std::move(t), current_.href));
  }

  const std::shared_ptr<Loop>& loop() const { return request_.setup_->options.loop; }

  HttpRequest request_;  // its method, headers and body as the next hop sends them
  HeadDone done_;
  Target current_;
  unsigned followed_ = 0;
  std::shared_ptr<Transfer> transfer_;  // the current hop
};

}  // namespace detail

Expected<HttpClient, HttpError> HttpClient::create(ClientOptions options) {
  if (!detail::curl_ready()) {
    return unexpected(HttpError{ErrorKind::Builder, std::nullopt, "libcurl could not start"});
  }
  auto setup = std::make_shared<detail::ClientSetup>();
  // An override replaces the built-in roots; it does not add to them.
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

// A second "accept" replaces the first, while other names add up: setting one twice sends it
// twice.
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
  auto exchange = std::make_shared<detail::Exchange>(*this, std::move(done));
  // If the loop is no longer live the exchange never starts, but the caller still gets a canceled
  // error.
  setup_->options.loop->post([exchange](bool live) {
    if (live)
      exchange->start();
    else
      exchange->finish(unexpected(detail::canceled_error()));
  });
}

// Runs the callback form above and blocks until its result arrives.
Expected<HttpResponse, HttpError> HttpRequest::send() const {
  return detail::wait_for<Expected<HttpResponse, HttpError>>(
      *setup_->options.loop, [&](auto done) { send(std::move(done)); });
}

}  // namespace orvel::http
