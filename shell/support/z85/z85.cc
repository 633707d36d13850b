/*
 * Converts between bytes and Z85 text in independent groups of 4 bytes and 5 characters, both
 * directions sharing one alphabet; empty input gives an empty result, not nullopt.
 */
#include "shell/support/z85/z85.h"

#include <array>

namespace orvel {
namespace {
constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

constexpr std::array<std::int8_t, 256> make_decoder() {
  std::array<std::int8_t, 256> t{};
  // Zero is the digit value of '0', so characters outside the alphabet need -1 to be told apart.
  for (auto& v : t) v = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return t;
}
constexpr auto kDecoder = make_decoder();
}  // namespace

std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) return std::nullopt;
  std::string out(bytes.size() / 4 * 5, '\0');
  for (std::size_t i = 0, o = 0; i < bytes.size(); i += 4, o += 5) {
    std::uint32_t v = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                      (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    // The remainder yields the least significant digit first, so the group is filled from its end:
    // bytes 0, 0, 0, 86 give "00011".
    for (int d = 4; d >= 0; --d) {
      out[o + static_cast<std::size_t>(d)] = kAlphabet[v % 85];
      v /= 85;
    }
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text) {
  if (text.size() % 5 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 5 * 4);
  for (std::size_t i = 0; i < text.size(); i += 5) {
    // 64 bits wide because five digits can exceed 32 bits: "#####" is 4437053124, which would wrap
    // and pass the range check below.
    std::uint64_t v = 0;
    for (std::size_t d = 0; d < 5; ++d) {
      std::int8_t digit = kDecoder[static_cast<unsigned char>(text[i + d])];
      if (digit < 0) return std::nullopt;
      v = v * 85 + static_cast<std::uint64_t>(digit);
    }
    if (v > 0xffffffffu) return std::nullopt;
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
  }
  return out;
}

}  // namespace orvel
