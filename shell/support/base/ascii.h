// ASCII case handling, for names that ignore case in ASCII only (header names, schemes, hosts):
// bytes outside A-Z, UTF-8 included, are never changed. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvel {

constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
}

// Appends `text` to `out` with A-Z lowered.
inline void append_ascii_lower(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out.append(text);
  for (std::size_t i = start; i < out.size(); ++i) out[i] = ascii_lower(out[i]);
}

inline std::string ascii_lowercase(std::string_view text) {
  std::string out;
  append_ascii_lower(out, text);
  return out;
}

// Equal but for the case of A-Z.
constexpr bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace orvel
