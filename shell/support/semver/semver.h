// Semantic versions ("1.0.0", "1.2.3-beta.1+build").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/support/base/expected.h"

namespace orvel {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  // Stored without its '-'; empty means there is none, as parse refuses "1.0.0-".
  std::string pre;
  std::string build;

  static Expected<SemVer> parse(std::string_view text);
  std::string to_string() const;
  // Compares build too: 1.0.0+a and 1.0.0+b are unequal.
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

}  // namespace orvel
