#include "shell/core/launch_key.h"

#include <array>
#include <cstdint>

#include "shell/support/base/os_error.h"
#include "shell/support/base/random.h"
#include "shell/support/z85/z85.h"

namespace orvel {

Expected<LaunchKey> LaunchKey::generate() {
  std::array<std::uint8_t, 16> bytes{};
  if (auto filled = fill_random(bytes); !filled) {
    return unexpected("getrandom: " + os_error_text(filled.error()));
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
