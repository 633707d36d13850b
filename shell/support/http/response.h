// A response whose head has arrived; its body is still on the wire and is read either piece
// by piece or whole. The reads take a callback that runs once, on the client's network thread
// (loop.h), so that waiting for the body holds no thread; the blocking forms are for tests and
// benchmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/support/base/expected.h"
#include "shell/support/base/types.h"
#include "shell/support/http/body.h"
#include "shell/support/http/error.h"

namespace orvel::http {

struct Header {
  std::string name;  // lower case
  std::string value;
};

class Loop;
namespace detail {
class Transfer;
}

// The next piece of a body, none at its end, or why it cannot be had.
using ChunkDone = std::function<void(Expected<std::optional<Bytes>, HttpError>)>;
// The whole body, or why it cannot be had.
using BodyDone = std::function<void(Expected<Body, HttpError>)>;

class HttpResponse {
 public:
  HttpResponse(std::shared_ptr<detail::Transfer> transfer, std::string url);
  HttpResponse(HttpResponse&&) noexcept;
  HttpResponse& operator=(HttpResponse&&) noexcept;
  // Any thread. An unread body is dropped with the connection; a read still waiting hears
  // Canceled.
  ~HttpResponse();

  std::uint16_t status() const;
  // In the order received, names in lower case.
  const std::vector<Header>& headers() const;
  // The final URL, after redirects.
  const std::string& url() const { return url_; }
  // The body length the response announces (Content-Length), none when it announces none.
  std::optional<std::uint64_t> announced_length() const;
  // The loop the response is read on.
  const std::shared_ptr<Loop>& loop() const;

  // Any thread; one read at a time. `done` runs once, on the loop thread. While no piece is
  // asked for, the transfer holds at most about 256 KiB and then leaves the rest on the wire.
  void next_chunk(ChunkDone done);
  // The same, except that a body which a closing connection cuts short of its announced length
  // ends there (none) instead of failing: the caller compares what it counted with
  // announced_length(), as a reader of the whole body does.
  void next_chunk_unchecked(ChunkDone done);
  // The whole body in one buffer, reserved up front for the announced length. A reserve that
  // cannot be had is a NoMemory error, not an abort.
  void collect_body(BodyDone done);

  // Blocking forms: wait on the calling thread, which must not be the loop's.
  Expected<std::optional<Bytes>, HttpError> next_chunk();
  Expected<Body, HttpError> collect_body();

 private:
  void release();
  std::shared_ptr<detail::Transfer> transfer_;
  std::string url_;
};

}  // namespace orvel::http
