// A response whose head has arrived; its body is still on the wire and is read either piece
// by piece or whole. A response is used by one thread at a time; reads block that thread.
#pragma once

#include <cstdint>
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

namespace detail {
class Transfer;
}

class HttpResponse {
 public:
  HttpResponse(std::unique_ptr<detail::Transfer> transfer, std::string url);
  HttpResponse(HttpResponse&&) noexcept;
  HttpResponse& operator=(HttpResponse&&) noexcept;
  ~HttpResponse();  // an unread body is dropped with the connection

  std::uint16_t status() const;
  // In the order received, names in lower case.
  const std::vector<Header>& headers() const;
  // The final URL, after redirects.
  const std::string& url() const { return url_; }
  // The body length the response announces (Content-Length), none when it announces none.
  std::optional<std::uint64_t> announced_length() const;

  // The next piece of the body as it arrives; none at the end of the body.
  Expected<std::optional<Bytes>, HttpError> next_chunk();
  // The whole body in one buffer, reserved up front for the announced length. A reserve that
  // cannot be had is a NoMemory error, not an abort.
  Expected<Body, HttpError> collect_body();

 private:
  std::unique_ptr<detail::Transfer> transfer_;
  std::string url_;
};

}  // namespace orvel::http
