// One request-response exchange on a curl easy handle in the loop's multi handle (internal to
// the HTTP client). Everything here runs on the loop thread, the destructor included (or on
// any thread once the loop has shut down). Each hop of a redirect chain is a transfer of its
// own on a fresh connection, so that nothing of one request is shared with another.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/support/base/expected.h"
#include "shell/support/http/body.h"
#include "shell/support/http/cancel.h"
#include "shell/support/http/curl_handles.h"
#include "shell/support/http/error.h"
#include "shell/support/http/proxy.h"
#include "shell/support/http/response.h"
#include "shell/support/http/trust.h"

namespace orvel::http {
class Loop;
}

namespace orvel::http::detail {

struct Hop {
  std::string url;
  std::string method;
  std::vector<Header> headers;
  const Bytes* body = nullptr;  // copied by curl
  std::optional<ProxyServer> proxy;
  std::optional<std::chrono::milliseconds> connect_timeout;
  TrustStore trust;
};

class Transfer : public std::enable_shared_from_this<Transfer> {
 public:
  using HeadDone = std::function<void(Status<HttpError>)>;

  // Starts the exchange in the loop; `on_head` runs once, when the final head has arrived (a
  // Content-Length that cannot be read is an error here) or the exchange ended without one.
  static Expected<std::shared_ptr<Transfer>, HttpError> start(const Hop& hop,
                                                              std::shared_ptr<Loop> loop,
                                                              HeadDone on_head);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  std::uint16_t status() const { return status_; }
  const std::vector<Header>& headers() const { return headers_; }
  std::optional<std::uint64_t> announced_length() const { return announced_; }
  const std::string& url() const { return url_; }
  const std::shared_ptr<Loop>& loop() const { return loop_; }

  // The next piece of the body, or none at its end. One read at a time.
  void next_chunk(ChunkDone done);
  void next_chunk_unchecked(ChunkDone done);
  // The whole body, reserved up front for the announced length.
  void collect(BodyDone done);
  // Ends the exchange now: a read that waits, and every later one, hears Canceled.
  void cancel();

  // From the loop: curl has finished the exchange; and the look after a round of curl's work.
  void finished(CURLcode result);
  void service();

 private:
  Transfer() = default;
  static std::size_t on_header(char* data, std::size_t size, std::size_t n, void* self);
  static std::size_t on_write(char* data, std::size_t size, std::size_t n, void* self);
  void mark();
  void detach();
  void resume();
  Status<HttpError> head_verdict() const;
  // The end-of-body verdict once the exchange has finished.
  Status<HttpError> body_end() const;
  Expected<std::optional<Bytes>, HttpError> take_chunk();
  Expected<Body, HttpError> take_body();

  std::shared_ptr<Loop> loop_;
  EasyHandle easy_;
  bool attached_ = false;
  Slist header_list_;
  Slist proxy_header_list_;
  std::string url_;
  std::string proxy_url_, proxy_user_, proxy_pass_;
  TrustStore trust_;

  // Waiting for: the head, a piece, the whole body.
  HeadDone head_done_cb_;
  ChunkDone chunk_cb_;
  BodyDone body_cb_;

  // Head.
  std::uint16_t status_ = 0;
  std::vector<Header> headers_;
  std::optional<std::uint64_t> announced_;
  bool length_invalid_ = false;       // Content-Length fields that are not one valid number
  bool head_request_ = false;         // HEAD: the announced length frames no body
  bool cut_short_ends_body_ = false;  // a piecewise reader that compares lengths itself
  bool head_done_ = false;

  // Body.
  Bytes pending_;
  std::uint64_t received_ = 0;  // body bytes taken from curl so far
  std::unique_ptr<Body> sink_;  // set while collecting the whole body
  std::unique_ptr<Prefault> prefault_;
  bool sink_failed_ = false;        // the block could not be had
  std::uint64_t unreservable_ = 0;  // the size it was asked for
  bool paused_ = false;
  bool out_of_memory_ = false;
  std::size_t wanted_ = 0;  // the size that could not be had
  bool finished_ = false;
  bool canceled_ = false;
  CURLcode result_ = CURLE_OK;
  char error_buffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace orvel::http::detail
