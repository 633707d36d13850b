#include "shell/plugins/http/utf8_text.h"

namespace orvel::http_plugin {

std::optional<std::string> utf8_error_text(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  auto cont = [&](std::size_t k) { return k < n && (byte(k) & 0xC0) == 0x80; };
  while (i < n) {
    unsigned char b = byte(i);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t width = b >= 0xC2 && b <= 0xDF   ? 2
                        : b >= 0xE0 && b <= 0xEF ? 3
                        : b >= 0xF0 && b <= 0xF4 ? 4
                                                 : 0;
    auto invalid = [&](int len) {
      return "invalid utf-8 sequence of " + std::to_string(len) + " bytes from index " +
             std::to_string(i);
    };
    auto incomplete = [&] {
      return "incomplete utf-8 byte sequence from index " + std::to_string(i);
    };
    if (width == 0) return invalid(1);
    if (i + 1 >= n) return incomplete();
    unsigned char b1 = byte(i + 1);
    bool second_ok = true;
    if (width == 2) {
      second_ok = (b1 & 0xC0) == 0x80;
    } else if (width == 3) {
      second_ok = (b == 0xE0 && b1 >= 0xA0 && b1 <= 0xBF) ||
                  (b >= 0xE1 && b <= 0xEC && b1 >= 0x80 && b1 <= 0xBF) ||
                  (b == 0xED && b1 >= 0x80 && b1 <= 0x9F) ||
                  (b >= 0xEE && b <= 0xEF && b1 >= 0x80 && b1 <= 0xBF);
    } else {
      second_ok = (b == 0xF0 && b1 >= 0x90 && b1 <= 0xBF) ||
                  (b >= 0xF1 && b <= 0xF3 && b1 >= 0x80 && b1 <= 0xBF) ||
                  (b == 0xF4 && b1 >= 0x80 && b1 <= 0x8F);
    }
    if (!second_ok) return invalid(1);
    for (std::size_t k = 2; k < width; ++k) {
      if (i + k >= n) return incomplete();
      if (!cont(i + k)) return invalid(static_cast<int>(k));
    }
    i += width;
  }
  return std::nullopt;
}

}  // namespace orvel::http_plugin
