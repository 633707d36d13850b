/*
 * Fills a buffer from getrandom, advancing by the bytes each call delivers; on an error other than
 * EINTR, bytes already written stay in it.
 */
#include "shell/support/base/random.h"

#include <sys/random.h>

#include <cerrno>

namespace orvel {

Expected<Ok, int> fill_random(std::span<std::uint8_t> out) {
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::getrandom(out.data() + got, out.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(errno);
    }
    got += static_cast<std::size_t>(n);
  }
  return Ok{};
}

}  // namespace orvel
