/*
 * Converts between a Set-Cookie text and the SetCookie struct. Parsing splits off the name and
 * value at the first semicolon, then walks the attributes one by one, each overwriting what an
 * earlier one of the same name set. Writing emits the attributes that are set in a fixed order, in
 * a form the parser accepts, so a stored cookie can be read back.
 */
#include "shell/plugins/http/set_cookie.h"

#include <limits>

#include "shell/plugins/http/cookie_date.h"
#include "shell/support/base/ascii.h"
#include "shell/support/base/trim.h"

namespace orvel::http_plugin {
namespace {

// Takes an optional minus sign and decimal digits only; "+5", "-" and "1.5" give none.
std::optional<std::int64_t> parse_integer(std::string_view s) {
  if (s.empty()) return std::nullopt;
  bool negative = s.front() == '-';
  if (negative) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::int64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    // Above this bound, n * 10 + 9 could overflow. Once saturated, n stays above it, so later
    // digits are still checked but change nothing. The negated maximum also fits in the type.
    if (n > (std::numeric_limits<std::int64_t>::max() - 9) / 10) {
      n = std::numeric_limits<std::int64_t>::max();  // saturate
      continue;
    }
    n = n * 10 + (c - '0');
  }
  return negative ? -n : n;
}

}  // namespace

std::optional<SetCookie> parse_set_cookie(std::string_view text) {
  std::size_t semi = text.find(';');
  std::string_view pair = text.substr(0, semi);
  std::size_t eq = pair.find('=');
  // Only the part before the first semicolon is searched, so "a; Path=/" has no pair and gives
  // none. Later equal signs belong to the value: "a=b=c" has the value "b=c".
  if (eq == std::string_view::npos) return std::nullopt;
  SetCookie c;
  c.name = std::string(trim(pair.substr(0, eq), kSpaceTab));
  // Quotes, if any, are part of the value.
  c.value = std::string(trim(pair.substr(eq + 1), kSpaceTab));
  if (c.name.empty()) return std::nullopt;
  for (char ch : c.name + c.value) {
    auto u = static_cast<unsigned char>(ch);
    if (u < 0x20 || u == 0x7F) return std::nullopt;  // control characters
  }

  std::string_view rest = semi == std::string_view::npos ? "" : text.substr(semi + 1);
  while (!rest.empty()) {
    std::size_t next = rest.find(';');
    std::string_view av = rest.substr(0, next);
    rest = next == std::string_view::npos ? "" : rest.substr(next + 1);
    std::size_t aeq = av.find('=');
    // Without an equal sign the whole piece is the key. The flags below ignore any value, so
    // "Secure=false" still sets secure.
    std::string key = ascii_lowercase(trim(av.substr(0, aeq), kSpaceTab));
    std::string_view val = aeq == std::string_view::npos ? "" : trim(av.substr(aeq + 1), kSpaceTab);
    if (key == "httponly") {
      c.http_only = true;
    } else if (key == "secure") {
      c.secure = true;
    } else if (key == "partitioned") {
      c.partitioned = true;
    } else if (key == "samesite") {
      // An unknown value leaves same_site as it was, so an earlier valid one survives.
      if (ascii_iequals(val, "strict"))
        c.same_site = "Strict";
      else if (ascii_iequals(val, "lax"))
        c.same_site = "Lax";
      else if (ascii_iequals(val, "none"))
        c.same_site = "None";
    } else if (key == "path") {
      c.path = std::string(val);
    } else if (key == "domain") {
      std::string_view d = val;
      while (!d.empty() && d.front() == '.') d.remove_prefix(1);
      c.domain = ascii_lowercase(d);
    } else if (key == "max-age") {
      // An unreadable number, like an unreadable date below, is skipped and keeps the earlier
      // value.
      if (auto n = parse_integer(val)) c.max_age = *n;
    } else if (key == "expires") {
      if (auto t = parse_cookie_date(val)) c.expires = *t;
    }
  }
  return c;
}

std::string raw_cookie_text(const SetCookie& c) {
  std::string out = c.name + "=" + c.value;
  if (c.http_only) out += "; HttpOnly";
  if (c.same_site) out += "; SameSite=" + *c.same_site;
  if (c.partitioned) out += "; Partitioned";
  if (c.secure) out += "; Secure";
  if (c.path) out += "; Path=" + *c.path;
  if (c.domain) {
    // A domain left with leading white space once its dots were dropped ("Domain=.\tx") keeps
    // a dot in front: the reader would trim the space away, and the text must read back the same.
    const bool space =
        !c.domain->empty() && (c.domain->front() == ' ' || c.domain->front() == '\t');
    out += space ? "; Domain=." : "; Domain=";
    out += *c.domain;
  }
  if (c.max_age) out += "; Max-Age=" + std::to_string(*c.max_age);
  if (c.expires) out += "; Expires=" + http_date(*c.expires);
  return out;
}

}  // namespace orvel::http_plugin
