#include "shell/support/json_parse_form/json_parse_form.h"

#include <cstring>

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
// One bit per byte of the 16 at `p` that needs an escape.
unsigned escape_mask(__m128i v) {
  const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('\''));
  const __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
  const __m128i lf = _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
  const __m128i cr = _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quote, backslash), _mm_or_si128(lf, cr))));
}

__m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

std::size_t count_escapes(std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t count = 0;
  std::size_t i = 0;
#ifdef __SSE2__
  for (; i + 16 <= n; i += 16)
    count += static_cast<std::size_t>(__builtin_popcount(escape_mask(load16(p + i))));
#endif
  for (; i < n; ++i) count += needs_escape(p[i]) ? 1 : 0;
  return count;
}

char* write_escape(char* out, char c) {
  out[0] = '\\';
  out[1] = c == '\n' ? 'n' : c == '\r' ? 'r' : c;
  return out + 2;
}

// The text with its escapes. `out` has room for the escaped text and at least two bytes more.
char* write_escaped(char* out, std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
#ifdef __SSE2__
  // Whole blocks of 16 are stored at once: at least 16 input bytes are left, so the output has
  // room for 16 more bytes even where only the first few of them are kept.
  while (i + 16 <= n) {
    const __m128i v = load16(p + i);
    const unsigned mask = escape_mask(v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    if (mask == 0) {
      out += 16;
      i += 16;
      continue;
    }
    const auto k = static_cast<std::size_t>(__builtin_ctz(mask));
    out = write_escape(out + k, p[i + k]);
    i += k + 1;
  }
#endif
  for (; i < n; ++i) {
    if (needs_escape(p[i])) {
      out = write_escape(out, p[i]);
    } else {
      *out++ = p[i];
    }
  }
  return out;
}

}  // namespace

std::size_t json_parse_form_size(std::string_view json_text) {
  return kHead.size() + json_text.size() + count_escapes(json_text) + kTail.size();
}

char* write_json_parse_form(char* out, std::string_view json_text) {
  std::memcpy(out, kHead.data(), kHead.size());
  out = write_escaped(out + kHead.size(), json_text);
  std::memcpy(out, kTail.data(), kTail.size());
  return out + kTail.size();
}

std::string json_parse_form(std::string_view json_text, bool freeze) {
  const std::size_t size = json_parse_form_size(json_text);
  std::string out(size + (freeze ? kFreeze.size() : 0), '\0');
  char* end = write_json_parse_form(out.data(), json_text);
  if (freeze) {
    // The reviver goes between the literal's closing quote and the closing parenthesis.
    --end;
    std::memcpy(end, kFreeze.data(), kFreeze.size());
    end[kFreeze.size()] = ')';
  }
  return out;
}

}  // namespace orvel
