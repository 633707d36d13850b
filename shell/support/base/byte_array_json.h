// Bytes written as a JSON array of numbers ("[0,255,16]"), the form of a byte reply on the
// message transport and of answers that list bytes: its length, and the text itself, written
// through a table rather than number by number. Pure functions; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "shell/support/base/types.h"

namespace orvel {
namespace byte_array_detail {

// Every byte value as decimal digits and a comma, with its length.
struct ByteText {
  char text[4];
  std::uint8_t size;
};
inline constexpr std::array<ByteText, 256> kByteTexts = [] {
  std::array<ByteText, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    ByteText& t = table[b];
    std::uint8_t n = 0;
    if (b >= 100) t.text[n++] = static_cast<char>('0' + b / 100);
    if (b >= 10) t.text[n++] = static_cast<char>('0' + b / 10 % 10);
    t.text[n++] = static_cast<char>('0' + b % 10);
    t.text[n++] = ',';
    t.size = n;
  }
  return table;
}();

}  // namespace byte_array_detail

// The length of the bytes written as a JSON array of numbers.
inline std::size_t byte_array_size(const Bytes& bytes) {
  if (bytes.empty()) return 2;
  // One digit for every byte, one more from 10 and from 100 on, and a comma between them.
  std::size_t size = 2 * bytes.size() + 1;
  const std::uint8_t* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi8(1);
  const __m128i ten = _mm_set1_epi8(10);
  const __m128i hundred = _mm_set1_epi8(100);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // A byte is at least 10 when the larger of it and 10 is itself (unsigned).
    const __m128i ge10 = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, ten), v), one);
    const __m128i ge100 = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, hundred), v), one);
    const __m128i sums = _mm_sad_epu8(_mm_add_epi8(ge10, ge100), zero);
    size += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
            static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; i < n; ++i) size += (p[i] >= 10 ? 1 : 0) + (p[i] >= 100 ? 1 : 0);
  return size;
}

// Appends the bytes as a JSON array of numbers, through a small block on the stack.
inline void append_byte_array(std::string& out, const Bytes& bytes) {
  if (bytes.empty()) {
    out.append("[]");
    return;
  }
  char block[4096];
  char* at = block;
  *at++ = '[';
  for (const std::uint8_t b : bytes) {
    if (at > block + sizeof block - 4) {
      out.append(block, static_cast<std::size_t>(at - block));
      at = block;
    }
    const byte_array_detail::ByteText& t = byte_array_detail::kByteTexts[b];
    std::memcpy(at, t.text, 4);
    at += t.size;
  }
  at[-1] = ']';  // in place of the last comma
  out.append(block, static_cast<std::size_t>(at - block));
}

// The bytes as a JSON array of numbers, in a buffer of its exact size.
inline std::string byte_array_json(const Bytes& bytes) {
  std::string text;
  text.reserve(byte_array_size(bytes));
  append_byte_array(text, bytes);
  return text;
}

}  // namespace orvel
