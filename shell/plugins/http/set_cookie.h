// Set-Cookie texts: read into the cookie they set, and written back from it (the cookie file
// keeps each cookie as such a text). Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvel::http_plugin {

// A Set-Cookie text as written: the pair and the attributes it carries (unknown ones are
// dropped, the last of a repeated one holds).
struct SetCookie {
  std::string name;
  std::string value;
  bool http_only = false;
  std::optional<std::string> same_site;  // "Strict", "Lax" or "None"
  bool partitioned = false;
  bool secure = false;
  std::optional<std::string> path;
  std::optional<std::string> domain;    // without a leading dot, may be empty
  std::optional<std::int64_t> max_age;  // seconds
  std::optional<std::int64_t> expires;  // Unix seconds
};

// None when the text is not a cookie (no "=", an empty name).
std::optional<SetCookie> parse_set_cookie(std::string_view text);
// The Set-Cookie text of a cookie: its pair, then "HttpOnly", "SameSite=", "Partitioned",
// "Secure", "Path=", "Domain=", "Max-Age=", "Expires=" for each attribute it carries.
std::string raw_cookie_text(const SetCookie& c);

}  // namespace orvel::http_plugin
