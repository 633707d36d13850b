// HTTP tokens: header names, methods, media types and their parameter names. Pure functions;
// any thread.
#pragma once

#include <string_view>

namespace orvel {

// A token character: a letter or digit of ASCII, or one of !#$%&'*+-.^_`|~.
constexpr bool is_http_token_char(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// One or more token characters.
constexpr bool is_http_token(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_http_token_char(c)) return false;
  }
  return true;
}

}  // namespace orvel
