#include "context/icon.h"

#include <array>
#include <cstdint>

namespace orvel::program {
namespace {

constexpr std::uint32_t kSize = 32;

// A rounded dark tile with a light play mark, drawn at compile time.
constexpr std::array<std::uint8_t, kSize * kSize * 4> draw() {
  std::array<std::uint8_t, kSize * kSize * 4> px{};
  for (std::uint32_t y = 0; y < kSize; ++y) {
    for (std::uint32_t x = 0; x < kSize; ++x) {
      std::uint8_t r = 0x1f, g = 0x2a, b = 0x44;  // tile
      // a triangle pointing right, from (11,8) to (11,24) to (24,16)
      int dx = static_cast<int>(x) - 11;
      int dy = static_cast<int>(y) - 16;
      if (dx >= 0 && dx <= 13 && (dy < 0 ? -dy : dy) * 13 <= (13 - dx) * 8) {
        r = 0x4f;
        g = 0xd1;
        b = 0xc5;
      }
      std::size_t i = (y * kSize + x) * 4;
      px[i] = r;
      px[i + 1] = g;
      px[i + 2] = b;
      px[i + 3] = 0xff;
    }
  }
  return px;
}

constexpr auto kPixels = draw();

}  // namespace

orvel::IconImage default_window_icon() { return {kPixels, kSize, kSize}; }

}  // namespace orvel::program
