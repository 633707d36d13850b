// A slow, obviously-correct glob matcher used only to cross-check Glob: it
// parses the pattern on its own and matches by memoised recursion over the
// pattern's tokens, without the step program or any of its shortcuts.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/support/glob/glob.h"

namespace orvel::reference {

inline std::vector<std::uint32_t> code_points(std::string_view s) {
  // Same decoding rule as Glob: invalid bytes stand for themselves (0x110000 + byte).
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = b0 < 0x80                    ? 1
                      : (b0 >= 0xC2 && b0 <= 0xDF) ? 2
                      : (b0 >= 0xE0 && b0 <= 0xEF) ? 3
                      : (b0 >= 0xF0 && b0 <= 0xF4) ? 4
                                                   : 0;
    std::uint32_t cp = len == 1   ? b0
                       : len == 2 ? (b0 & 0x1Fu)
                       : len == 3 ? (b0 & 0x0Fu)
                                  : (b0 & 0x07u);
    bool ok = len != 0 && i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      ok = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3Fu);
    }
    const std::uint32_t min = len == 2 ? 0x80 : len == 3 ? 0x800 : len == 4 ? 0x10000 : 0;
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(0x110000 + b0);
      ++i;
    } else {
      out.push_back(cp);
      i += len;
    }
  }
  return out;
}

enum class Kind { Lit, Any, Set, Star, AnyRun, Dirs };  // Dirs: "**/" = (.*/)?
struct Tok {
  Kind kind;
  std::uint32_t cp = 0;
  bool negated = false;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
};

// Tokens, or nothing when the pattern does not compile.
inline std::optional<std::vector<Tok>> parse(std::string_view pattern) {
  const std::vector<std::uint32_t> p = code_points(pattern);
  std::vector<Tok> out;
  for (std::size_t i = 0; i < p.size();) {
    if (p[i] == '*') {
      if (i + 1 < p.size() && p[i + 1] == '*') {
        if (i > 0 && p[i - 1] != '/') return std::nullopt;
        if (i + 2 == p.size()) {
          out.push_back({Kind::AnyRun});
          i += 2;
        } else if (p[i + 2] == '/') {
          out.push_back({Kind::Dirs});
          i += 3;
        } else {
          return std::nullopt;
        }
      } else {
        out.push_back({Kind::Star});
        ++i;
      }
    } else if (p[i] == '?') {
      out.push_back({Kind::Any});
      ++i;
    } else if (p[i] == '[') {
      Tok t{Kind::Set};
      ++i;
      if (i < p.size() && p[i] == '!') {
        t.negated = true;
        ++i;
      }
      bool first = true;
      for (;;) {
        if (i >= p.size()) return std::nullopt;
        if (p[i] == ']' && !first) break;
        first = false;
        std::uint32_t lo = p[i++], hi = lo;
        if (i + 1 < p.size() && p[i] == '-' && p[i + 1] != ']') {
          hi = p[i + 1];
          i += 2;
          if (hi < lo) return std::nullopt;
        }
        t.ranges.emplace_back(lo, hi);
      }
      ++i;
      out.push_back(std::move(t));
    } else {
      out.push_back({Kind::Lit, p[i++]});
    }
  }
  return out;
}

inline bool matches(const std::vector<Tok>& toks, std::string_view text_bytes,
                    const GlobOptions& o) {
  const std::vector<std::uint32_t> t = code_points(text_bytes);
  const std::size_t n = t.size(), m = toks.size();
  auto lower = [](std::uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  auto leading_dot = [&](std::size_t i) { return t[i] == '.' && (i == 0 || t[i - 1] == '/'); };
  auto dot_ok = [&](std::size_t i) { return !(o.require_literal_leading_dot && leading_dot(i)); };
  auto wild_ok = [&](std::size_t i) {
    return dot_ok(i) && !(o.require_literal_separator && t[i] == '/');
  };
  auto in_set = [&](const Tok& k, std::uint32_t c) {
    bool in = false;
    for (auto [lo, hi] : k.ranges) {
      in |= c >= lo && c <= hi;
      if (!o.case_sensitive) {
        const std::uint32_t alt = c >= 'a' && c <= 'z' ? c - 32 : lower(c);
        in |= alt >= lo && alt <= hi;
      }
    }
    return in != k.negated;
  };
  // memo[k][i]: 0 unknown, 1 no, 2 yes
  std::vector<std::vector<std::uint8_t>> memo(m + 1, std::vector<std::uint8_t>(n + 1, 0));
  auto rec = [&](auto&& self, std::size_t k, std::size_t i) -> bool {
    if (memo[k][i] != 0) return memo[k][i] == 2;
    bool r = false;
    if (k == m) {
      r = i == n;
    } else {
      const Tok& tok = toks[k];
      switch (tok.kind) {
        case Kind::Lit:
          r = i < n && (o.case_sensitive ? t[i] == tok.cp : lower(t[i]) == lower(tok.cp)) &&
              self(self, k + 1, i + 1);
          break;
        case Kind::Any:
          r = i < n && wild_ok(i) && self(self, k + 1, i + 1);
          break;
        case Kind::Set:
          r = i < n && wild_ok(i) && in_set(tok, t[i]) && self(self, k + 1, i + 1);
          break;
        case Kind::Star:
          r = self(self, k + 1, i) ||
              (i < n && (o.require_literal_separator ? wild_ok(i) : dot_ok(i)) &&
               self(self, k, i + 1));
          break;
        case Kind::AnyRun:
          r = self(self, k + 1, i) || (i < n && dot_ok(i) && self(self, k, i + 1));
          break;
        case Kind::Dirs:
          r = self(self, k + 1, i);
          for (std::size_t j = i; !r && j < n && dot_ok(j); ++j) {
            if (t[j] == '/') r = self(self, k + 1, j + 1);
          }
          break;
      }
    }
    memo[k][i] = r ? 2 : 1;
    return r;
  };
  return rec(rec, 0, 0);
}

}  // namespace orvel::reference
