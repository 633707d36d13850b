// The per-process key that every call from the page must carry: 16 bytes from the system's
// entropy source, written as 20 characters of Z85. It reaches the page only inside the
// transport script.
#pragma once

#include <string>
#include <string_view>

#include "shell/support/base/expected.h"

namespace orvel {

class LaunchKey {
 public:
  // Draws a fresh key; fails only when the entropy source fails (the error names it).
  static Expected<LaunchKey> generate();
  static LaunchKey from_text(std::string text) { return LaunchKey(std::move(text)); }

  const std::string& text() const { return text_; }
  // Compares in constant time with respect to the key's content.
  bool matches(std::string_view candidate) const;

 private:
  explicit LaunchKey(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace orvel
