#include "shell/core/launch_key.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "shell/support/z85/z85.h"

namespace orvel {

Expected<LaunchKey> LaunchKey::generate() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      return unexpected(std::string("getrandom: ") + std::strerror(err) + " (os error " +
                        std::to_string(err) + ")");
    }
    got += static_cast<std::size_t>(n);
  }
  return LaunchKey(*z85_encode(bytes));
}

bool LaunchKey::matches(std::string_view candidate) const {
  // The length is not secret (always 20); the content is compared without an early exit.
  if (candidate.size() != text_.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < text_.size(); ++i)
    diff |= static_cast<unsigned char>(text_[i] ^ candidate[i]);
  return diff == 0;
}

}  // namespace orvel
