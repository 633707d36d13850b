#include "shell/support/json_parse_form/json_parse_form.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace orvel {
namespace {

constexpr std::string_view kHead = "JSON.parse('";
constexpr std::string_view kTail = "')";
constexpr std::string_view kFreeze = ",(_,v)=>Object.freeze(v)";

bool needs_escape(char c) { return c == '\'' || c == '\\' || c == '\n' || c == '\r'; }

#ifdef __SSE2__
__m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// 0xFF for every byte of the 16 at `p` that needs an escape.
__m128i escape_bytes(const char* p) {
  const __m128i v = load16(p);
  const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('\''));
  const __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
  const __m128i lf = _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
  const __m128i cr = _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'));
  return _mm_or_si128(_mm_or_si128(quote, backslash), _mm_or_si128(lf, cr));
}

// One bit per byte of the 16 at `p` that needs an escape.
unsigned escape_mask(const char* p) {
  return static_cast<unsigned>(_mm_movemask_epi8(escape_bytes(p)));
}

// Whether none of the 64 bytes at `p` needs an escape: the common case, tested in one go.
bool plain64(const char* p) {
  const __m128i a = _mm_or_si128(escape_bytes(p), escape_bytes(p + 16));
  const __m128i b = _mm_or_si128(escape_bytes(p + 32), escape_bytes(p + 48));
  return _mm_movemask_epi8(_mm_or_si128(a, b)) == 0;
}
#endif

std::size_t count_escapes(std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t count = 0;
  std::size_t i = 0;
#ifdef __SSE2__
  // Escapes are rare: whole blocks of 64 are passed over, and bits are counted only where a
  // block of 16 has some (there is no popcount instruction in the base instruction set).
  while (i + 16 <= n) {
    if (i + 64 <= n && plain64(p + i)) {
      i += 64;
      continue;
    }
    for (unsigned mask = escape_mask(p + i); mask != 0; mask &= mask - 1) ++count;
    i += 16;
  }
#endif
  for (; i < n; ++i) count += needs_escape(p[i]) ? 1 : 0;
  return count;
}

// Appends the text with its escapes: the runs between escapes are copied whole.
void append_escaped(std::string& out, std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t run = 0;  // start of the run not yet copied
  std::size_t i = 0;
  const auto escape = [&](std::size_t at) {
    out.append(p + run, at - run);
    const char c = p[at];
    const char pair[2] = {'\\', c == '\n' ? 'n' : c == '\r' ? 'r' : c};
    out.append(pair, 2);
    run = at + 1;
  };
#ifdef __SSE2__
  while (i + 16 <= n) {
    if (i + 64 <= n && plain64(p + i)) {
      i += 64;
      continue;
    }
    for (unsigned mask = escape_mask(p + i); mask != 0; mask &= mask - 1)
      escape(i + static_cast<std::size_t>(__builtin_ctz(mask)));
    i += 16;
  }
#endif
  for (; i < n; ++i)
    if (needs_escape(p[i])) escape(i);
  out.append(p + run, n - run);
}

}  // namespace

std::size_t json_parse_form_size(std::string_view json_text) {
  return kHead.size() + json_text.size() + count_escapes(json_text) + kTail.size();
}

void append_json_parse_form(std::string& out, std::string_view json_text) {
  out.append(kHead);
  append_escaped(out, json_text);
  out.append(kTail);
}

std::string json_parse_form(std::string_view json_text, bool freeze) {
  std::string out;
  out.reserve(json_parse_form_size(json_text) + (freeze ? kFreeze.size() : 0));
  append_json_parse_form(out, json_text);
  if (freeze) {
    // The reviver goes between the literal's closing quote and the closing parenthesis.
    out.pop_back();
    out.append(kFreeze);
    out += ')';
  }
  return out;
}

}  // namespace orvel
