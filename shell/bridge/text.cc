/*
 * Scans text byte by byte and stops at the first one outside the allowed set, so empty text passes
 * both checks.
 */
#include "shell/bridge/text.h"

namespace orvel::bridge {

bool is_printable_ascii(std::string_view text) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b != '\t' && (b < 0x20 || b > 0x7E)) return false;
  }
  return true;
}

bool is_http_header_value(std::string_view text) {
  for (char c : text) {
    // Unsigned, so that bytes from 0x80 up pass instead of comparing as negative and being
    // refused.
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t') || b == 0x7F) return false;
  }
  return true;
}

}  // namespace orvel::bridge
