#include "shell/plugins/http/utf8_text.h"

#include "shell/support/base/utf8.h"

namespace orvel::http_plugin {

std::optional<std::string> utf8_error_text(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t skip = 0;
    if (const std::size_t n = utf8_sequence_length(s, i, &skip); n != 0) {
      i += n;
      continue;
    }
    // A valid first byte whose sequence runs to the end of the text is cut short; anything
    // else is an invalid sequence as long as its maximal subpart.
    const auto first = static_cast<unsigned char>(s[i]);
    if (first >= 0xC2 && first <= 0xF4 && i + skip == s.size()) {
      return "incomplete utf-8 byte sequence from index " + std::to_string(i);
    }
    return "invalid utf-8 sequence of " + std::to_string(skip) + " bytes from index " +
           std::to_string(i);
  }
  return std::nullopt;
}

}  // namespace orvel::http_plugin
