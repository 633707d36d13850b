#include "shell/support/http/transfer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>

#include "shell/support/base/ascii.h"
#include "shell/support/base/trim.h"
#include "shell/support/http/content_length.h"
#include "shell/support/http/loop.h"
#include "shell/support/http/wait.h"

namespace orvel::http {

void CancelSignal::fire() {
  std::vector<std::function<void()>> listeners;
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    if (state_->fired.exchange(true, std::memory_order_acq_rel)) return;
    listeners.swap(state_->listeners);
  }
  for (auto& listener : listeners) listener();
}

void CancelSignal::on_fire(std::function<void()> listener) const {
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    if (!state_->fired.load(std::memory_order_acquire)) {
      state_->listeners.push_back(std::move(listener));
      return;
    }
  }
  listener();
}

namespace detail {
namespace {

// Pieces are handed out at most about this large; beyond it the transfer pauses until read.
constexpr std::size_t kPendingCap = 256 * 1024;
// Receive buffer of curl (its default is 16 KiB). Allocated for every transfer as it starts:
// 64 KiB keeps a large download as fast as with 512 KiB (bench/download) at an eighth of the
// memory of a request that waits.
constexpr long kReceiveBuffer = 64 * 1024;

// A header line and its pieces lose spaces and tabs in front, and line ends as well behind.
std::string_view trim_header_text(std::string_view s) {
  return trim_back(trim_front(s, kSpaceTab), kHttpWhitespace);
}

HttpError curl_error(ErrorKind kind, const std::string* url, CURLcode code, const char* detail) {
  HttpError e{kind, url ? std::optional<std::string>(*url) : std::nullopt, {}};
  e.cause = detail && *detail ? detail : curl_easy_strerror(code);
  return e;
}

}  // namespace

bool curl_ready() noexcept {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

Expected<std::shared_ptr<Transfer>, HttpError> Transfer::start(const Hop& hop,
                                                               std::shared_ptr<Loop> loop,
                                                               HeadDone on_head) {
  auto fail = [&](const char* why) {
    return unexpected(HttpError{ErrorKind::Builder, hop.url, why});
  };
  std::shared_ptr<Transfer> t(new Transfer());
  t->loop_ = std::move(loop);
  t->easy_.reset(curl_easy_init());
  if (!t->easy_) return fail("curl_easy_init failed");
  t->url_ = hop.url;
  t->head_request_ = hop.method == "HEAD";
  t->trust_ = hop.trust;
  if (!t->trust_) return fail("no trust store");

  // Header lists: the caller's lines, then blanks that stop curl from adding lines of its
  // own (Expect, a form content type, Proxy-Connection).
  bool has_content_type = false;
  for (const Header& h : hop.headers) {
    std::string line = h.name + ": " + h.value;
    if (h.value.empty()) line = h.name + ";";  // curl's form for a header with an empty value
    if (!slist_append(t->header_list_, line.c_str())) return fail("out of memory");
    if (ascii_iequals(h.name, "content-type")) has_content_type = true;
  }
  for (const char* blank : {"Expect:", "Proxy-Connection:"}) {
    if (!slist_append(t->header_list_, blank)) return fail("out of memory");
  }
  if (hop.body && !has_content_type && !slist_append(t->header_list_, "Content-Type:")) {
    return fail("out of memory");
  }
  if (!slist_append(t->proxy_header_list_, "Proxy-Connection:")) return fail("out of memory");

  CURL* e = t->easy_.get();
  bool ok = true;
  auto set = [&](CURLoption opt, auto value) {
    ok = ok && curl_easy_setopt(e, opt, value) == CURLE_OK;
  };
  set(CURLOPT_URL, t->url_.c_str());
  set(CURLOPT_PRIVATE, static_cast<void*>(t.get()));
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_ERRORBUFFER, t->error_buffer_);
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  set(CURLOPT_SSL_ENABLE_ALPN, 1L);
  set(CURLOPT_SSLVERSION,
      static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3));
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
  set(CURLOPT_HTTP_TRANSFER_DECODING, 1L);
  set(CURLOPT_BUFFERSIZE, kReceiveBuffer);
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // No time-outs of the client's own, but a peer that vanished is noticed eventually.
  set(CURLOPT_TCP_KEEPALIVE, 1L);
  set(CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE));
  set(CURLOPT_HTTPHEADER, t->header_list_.get());
  set(CURLOPT_PROXYHEADER, t->proxy_header_list_.get());
  set(CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  set(CURLOPT_HEADERDATA, t.get());
  set(CURLOPT_WRITEFUNCTION, &Transfer::on_write);
  set(CURLOPT_WRITEDATA, t.get());
  // Every hop on a connection of its own, closed after it: the loop's multi handle is shared by
  // all requests, and no request may find another one's connection (made with another trust
  // set, proxy or client) in its cache.
  set(CURLOPT_FRESH_CONNECT, 1L);
  set(CURLOPT_FORBID_REUSE, 1L);

  // Trust: only the given roots, one store shared by every connection (installed into each TLS
  // context as it is made); curl's compiled-in bundle paths and its own store cache are off.
  set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  set(CURLOPT_PROXY_CAINFO, static_cast<const char*>(nullptr));
  set(CURLOPT_PROXY_CAPATH, static_cast<const char*>(nullptr));
  set(CURLOPT_CA_CACHE_TIMEOUT, 0L);
  set(CURLOPT_SSL_CTX_FUNCTION, &install_trust_store);
  set(CURLOPT_SSL_CTX_DATA, static_cast<void*>(t->trust_.get()));

  // Proxy: always explicit, so that curl never consults the environment itself.
  set(CURLOPT_NOPROXY, "");
  if (hop.proxy) {
    t->proxy_url_ = hop.proxy->url;
    set(CURLOPT_PROXY, t->proxy_url_.c_str());
    if (hop.proxy->username) {
      t->proxy_user_ = *hop.proxy->username;
      t->proxy_pass_ = hop.proxy->password.value_or("");
      set(CURLOPT_PROXYUSERNAME, t->proxy_user_.c_str());
      set(CURLOPT_PROXYPASSWORD, t->proxy_pass_.c_str());
      set(CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    }
  } else {
    set(CURLOPT_PROXY, "");
  }
  if (hop.connect_timeout) {
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(hop.connect_timeout->count()));
  }

  if (hop.method == "GET") {
    set(CURLOPT_HTTPGET, 1L);
  } else if (hop.method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else {
    set(CURLOPT_CUSTOMREQUEST, hop.method.c_str());
  }
  if (hop.body) {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop.body->size()));
    set(CURLOPT_COPYPOSTFIELDS, reinterpret_cast<const char*>(hop.body->data()));
    if (hop.method != "POST") set(CURLOPT_CUSTOMREQUEST, hop.method.c_str());
  }
  if (!ok) return fail("the request could not be configured");

  if (curl_multi_add_handle(t->loop_->multi(), e) != CURLM_OK) return fail("curl_multi_add_handle");
  t->attached_ = true;
  t->head_done_cb_ = std::move(on_head);
  t->loop_->attach(t);
  return t;
}

Transfer::~Transfer() {
  if (attached_) curl_multi_remove_handle(loop_->multi(), easy_.get());
  if (prefault_) prefault_->join();
}

void Transfer::mark() { loop_->mark(weak_from_this()); }

void Transfer::detach() {
  if (!attached_) return;
  attached_ = false;
  curl_multi_remove_handle(loop_->multi(), easy_.get());
  loop_->detach(this);  // may drop the loop's reference; the caller holds one
}

void Transfer::finished(CURLcode result) {
  finished_ = true;
  result_ = result;
  if (prefault_) prefault_->join();  // the block is complete; it may be moved now
  mark();
  // The connection goes at once (with it its socket); what was received stays here.
  auto keep = shared_from_this();
  detach();
}

void Transfer::cancel() {
  if (canceled_) return;
  canceled_ = true;
  auto keep = shared_from_this();
  detach();
  service();
}

std::size_t Transfer::on_header(char* data, std::size_t size, std::size_t n, void* self) {
  auto* t = static_cast<Transfer*>(self);
  std::size_t len = size * n;
  if (t->head_done_) return len;  // trailers
  try {
    std::string_view line = trim_header_text(std::string_view(data, len));
    if (line.substr(0, 5) == "HTTP/") {
      // A status line; an interim (1xx) response before it is forgotten.
      t->headers_.clear();
      t->status_ = 0;
      std::size_t sp = line.find(' ');
      if (sp != std::string_view::npos && line.size() >= sp + 4) {
        unsigned code = 0;
        for (char c : line.substr(sp + 1, 3)) {
          if (c < '0' || c > '9') return 0;
          code = code * 10 + static_cast<unsigned>(c - '0');
        }
        t->status_ = static_cast<std::uint16_t>(code);
      }
      return len;
    }
    if (line.empty()) {
      if (t->status_ >= 200) {
        t->head_done_ = true;
        t->mark();
        AnnouncedLength field = http::announced_length(t->headers_);
        bool chunked = false;
        for (const Header& h : t->headers_) {
          if (h.name == "transfer-encoding") chunked = true;
        }
        // A length that cannot be read must not leave the body measured by the close alone.
        t->length_invalid_ = !field.valid;
        std::optional<std::uint64_t> length = field.length;
        if (t->status_ == 204 || t->status_ == 304) length = 0;
        t->announced_ = chunked ? std::nullopt : length;
      }
      return len;
    }
    if ((line.front() == ' ' || line.front() == '\t') && !t->headers_.empty()) {
      t->headers_.back().value.append(" ").append(trim_header_text(line));  // folded line
      return len;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return len;
    t->headers_.push_back({ascii_lowercase(trim_header_text(line.substr(0, colon))),
                           std::string(trim_header_text(line.substr(colon + 1)))});
    return len;
  } catch (...) {
    t->out_of_memory_ = true;
    return 0;
  }
}

std::size_t Transfer::on_write(char* data, std::size_t size, std::size_t n, void* self) {
  auto* t = static_cast<Transfer*>(self);
  std::size_t len = size * n;
  auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  if (t->sink_) {
    // More than the announced length: the block grows, so the helper must be done with it.
    if (len > t->sink_->capacity() - t->sink_->size() && t->prefault_) t->prefault_->join();
    if (t->sink_->append(bytes, len)) {
      if (t->prefault_) t->prefault_->advance(t->sink_->size());
      t->received_ += len;
      return len;
    }
    t->out_of_memory_ = true;
    t->wanted_ = t->sink_->size() + len;
    return 0;  // ends the transfer with a write error
  }
  if (t->pending_.size() >= kPendingCap) {
    t->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  const bool was_empty = t->pending_.empty();
  try {
    t->pending_.insert(t->pending_.end(), bytes, bytes + len);
  } catch (...) {
    t->out_of_memory_ = true;
    return 0;
  }
  t->received_ += len;
  if (was_empty && t->chunk_cb_) t->mark();
  return len;
}

void Transfer::resume() {
  if (!paused_ || !attached_) return;
  paused_ = false;
  curl_easy_pause(easy_.get(), CURLPAUSE_CONT);  // may hand over the held piece at once
}

Status<HttpError> Transfer::head_verdict() const {
  if (head_done_ && length_invalid_) {
    return unexpected(HttpError{ErrorKind::Request, url_, "invalid Content-Length"});
  }
  if (head_done_) return Ok{};
  if (out_of_memory_) return unexpected(HttpError{ErrorKind::NoMemory, url_, "response head"});
  return unexpected(curl_error(ErrorKind::Request, &url_,
                               result_ == CURLE_OK ? CURLE_GOT_NOTHING : result_, error_buffer_));
}

Status<HttpError> Transfer::body_end() const {
  if (result_ == CURLE_OK) return Ok{};
  // A connection that closes early ends the body; the caller compares the announced length.
  if (result_ == CURLE_PARTIAL_FILE && announced_) return Ok{};
  if (out_of_memory_) {
    return unexpected(HttpError{ErrorKind::NoMemory, std::nullopt,
                                "cannot hold " + std::to_string(wanted_) + " bytes"});
  }
  return unexpected(curl_error(ErrorKind::Decode, nullptr, result_, error_buffer_));
}

void Transfer::service() {
  auto keep = shared_from_this();  // a callback may drop the last other reference
  if (head_done_cb_ && (canceled_ || head_done_ || finished_)) {
    HeadDone done = std::move(head_done_cb_);
    head_done_cb_ = nullptr;
    done(canceled_ ? Status<HttpError>(unexpected(canceled_error())) : head_verdict());
  }
  if (chunk_cb_ && (canceled_ || !pending_.empty() || finished_)) {
    ChunkDone done = std::move(chunk_cb_);
    chunk_cb_ = nullptr;
    done(take_chunk());
  }
  if (body_cb_ && (canceled_ || finished_ || sink_failed_)) {
    BodyDone done = std::move(body_cb_);
    body_cb_ = nullptr;
    done(take_body());
  }
}

Expected<std::optional<Bytes>, HttpError> Transfer::take_chunk() {
  if (canceled_) return unexpected(canceled_error());
  if (!pending_.empty()) {
    Bytes piece;
    piece.swap(pending_);
    resume();
    return std::optional<Bytes>(std::move(piece));
  }
  auto end = body_end();
  if (!end) return unexpected(std::move(end).error());
  // A piecewise reader has no length of its own to compare: a body cut short is an error.
  if (announced_ && !head_request_ && received_ != *announced_ && !cut_short_ends_body_) {
    return unexpected(HttpError{ErrorKind::Decode, std::nullopt,
                                "body ended after " + std::to_string(received_) + " of " +
                                    std::to_string(*announced_) + " bytes"});
  }
  return std::optional<Bytes>();
}

void Transfer::next_chunk(ChunkDone done) {
  chunk_cb_ = std::move(done);
  resume();
  service();
}

void Transfer::next_chunk_unchecked(ChunkDone done) {
  cut_short_ends_body_ = true;
  next_chunk(std::move(done));
}

Expected<Body, HttpError> Transfer::take_body() {
  if (prefault_) prefault_->join();
  prefault_.reset();
  std::unique_ptr<Body> body = std::move(sink_);
  if (canceled_) return unexpected(canceled_error());
  if (sink_failed_) {
    return unexpected(HttpError{ErrorKind::NoMemory, std::nullopt,
                                "cannot reserve " + std::to_string(unreservable_) + " bytes"});
  }
  auto end = body_end();
  if (!end) return unexpected(std::move(end).error());
  return std::move(*body);
}

void Transfer::collect(BodyDone done) {
  body_cb_ = std::move(done);
  if (!canceled_) {
    sink_ = std::make_unique<Body>();
    std::uint64_t want = announced_.value_or(0);
    if (want < pending_.size()) want = pending_.size();
    if (want > std::numeric_limits<std::size_t>::max() ||
        !sink_->reserve(static_cast<std::size_t>(want)) ||
        !sink_->append(pending_.data(), pending_.size())) {
      // Nothing more is received: the connection goes, and the reader hears why.
      sink_failed_ = true;
      unreservable_ = want;
      auto keep = shared_from_this();
      detach();
    } else {
      Bytes().swap(pending_);
      if (!finished_) prefault_ = std::make_unique<Prefault>(*sink_);
      resume();
    }
  }
  service();
}

}  // namespace detail
}  // namespace orvel::http
