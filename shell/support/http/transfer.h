// One request-response exchange on a curl easy handle, driven on the calling thread through
// a multi handle (internal to the HTTP client). The multi handle carries the connection cache
// and passes from one redirect hop to the next.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/support/base/expected.h"
#include "shell/support/http/cancel.h"
#include "shell/support/http/curl_handles.h"
#include "shell/support/http/error.h"
#include "shell/support/http/proxy.h"
#include "shell/support/http/response.h"

namespace orvel::http::detail {

struct Hop {
  std::string url;
  std::string method;
  std::vector<Header> headers;
  const Bytes* body = nullptr;  // copied by curl
  std::optional<ProxyServer> proxy;
  std::optional<std::chrono::milliseconds> connect_timeout;
  std::string_view trust_pem;
  std::optional<CancelSignal> cancel;
};

class Transfer {
 public:
  using Multi = std::shared_ptr<MultiHandle>;

  // Starts the exchange; `multi` may come from the previous hop (null: a new one).
  static Expected<std::unique_ptr<Transfer>, HttpError> start(const Hop& hop, Multi multi);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Waits for the final response head. Errors carry the hop's URL.
  Status<HttpError> await_head();
  Multi release_multi();  // ends the exchange, keeping the connection cache

  std::uint16_t status() const { return status_; }
  const std::vector<Header>& headers() const { return headers_; }
  std::optional<std::uint64_t> announced_length() const { return announced_; }
  const std::string& url() const { return url_; }

  Expected<std::optional<Bytes>, HttpError> next_chunk();
  Expected<Body, HttpError> collect_body();

 private:
  Transfer() = default;
  static std::size_t on_header(char* data, std::size_t size, std::size_t n, void* self);
  static std::size_t on_write(char* data, std::size_t size, std::size_t n, void* self);
  // Runs curl until `ready` holds or the exchange ends; false when cancelled.
  bool drive(const std::function<bool()>& ready);
  void resume();
  // The end-of-body verdict once the exchange has finished.
  Status<HttpError> body_end() const;

  Multi multi_;
  EasyHandle easy_;
  Slist header_list_;
  Slist proxy_header_list_;
  std::string url_;
  std::string proxy_url_, proxy_user_, proxy_pass_;
  std::optional<CancelSignal> cancel_;

  // Head.
  std::uint16_t status_ = 0;
  std::vector<Header> headers_;
  std::optional<std::uint64_t> announced_;
  bool length_invalid_ = false;  // Content-Length fields that are not one valid number
  bool head_request_ = false;    // HEAD: the announced length frames no body
  bool head_done_ = false;

  // Body.
  Bytes pending_;
  std::uint64_t received_ = 0;  // body bytes taken from curl so far
  Body* sink_ = nullptr;        // set while collecting the whole body
  Prefault* prefault_ = nullptr;
  bool paused_ = false;
  bool out_of_memory_ = false;
  std::size_t wanted_ = 0;  // the size that could not be had
  bool finished_ = false;
  CURLcode result_ = CURLE_OK;
  char error_buffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace orvel::http::detail
