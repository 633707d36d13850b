// UTF-8 checks and decoding: one reading of well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF) for every part of the program. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace orvel {

// Length of the well-formed UTF-8 sequence at s[i] (i < s.size()), or 0 when none starts
// there. For an ill-formed one, *skip (when given) is the length of its maximal subpart (at
// least 1): where a lossy reading puts one U+FFFD.
inline std::size_t utf8_sequence_length(std::string_view s, std::size_t i,
                                        std::size_t* skip = nullptr) {
  const auto b0 = static_cast<std::uint8_t>(s[i]);
  if (skip != nullptr) *skip = 1;
  if (b0 < 0x80) return 1;
  std::size_t need = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;  // bounds of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    const auto b = static_cast<std::uint8_t>(s[i + k]);
    if (b < lo || b > hi) return 0;
    lo = 0x80;
    hi = 0xBF;
    if (skip != nullptr) *skip = k + 1;
  }
  return need + 1;
}

// Runs of ASCII are passed over eight bytes at a time: most texts checked here (the page's
// JSON messages, paths) are mostly or wholly ASCII, and a message of many megabytes is checked
// on the main thread before it is read.
inline bool is_utf8(std::string_view text) {
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    std::uint64_t word;
    while (i + sizeof word <= n) {
      std::memcpy(&word, text.data() + i, sizeof word);
      if ((word & 0x8080808080808080ull) != 0) break;
      i += sizeof word;
    }
    if (i == n) break;
    const std::size_t length = utf8_sequence_length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD (one per maximal subpart).
inline std::string utf8_lossy(std::string text) {
  if (is_utf8(text)) return text;
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t skip = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8_sequence_length(text, i, &skip);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += skip;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

// Decodes the code point at s[i] (i < s.size()). On success advances i past it; on an
// ill-formed sequence advances i by one byte and gives nothing.
inline std::optional<std::uint32_t> decode_utf8(std::string_view s, std::size_t& i) {
  const std::size_t n = utf8_sequence_length(s, i);
  if (n == 0) {
    ++i;
    return std::nullopt;
  }
  constexpr std::uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  std::uint32_t cp = static_cast<std::uint8_t>(s[i]) & kLeadMask[n];
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<std::uint8_t>(s[i + k]) & 0x3F);
  i += n;
  return cp;
}

}  // namespace orvel
