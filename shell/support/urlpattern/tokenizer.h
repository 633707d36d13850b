// Tokens of URL pattern strings: the lexical layer under the pattern parser and
// the constructor-string parser. Input is UTF-8; positions are byte offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/support/base/expected.h"

namespace orvel::urlpattern {

enum class TokenType : std::uint8_t {
  Open,           // "{"
  Close,          // "}"
  Regexp,         // "(...)", value without the parentheses
  Name,           // ":name", value without the colon
  Char,           // any other code point
  EscapedChar,    // "\x", value "x"
  OtherModifier,  // "?" or "+"
  Asterisk,       // "*"
  End,
  InvalidChar,  // only under the lenient policy
};

struct Token {
  TokenType type;
  std::size_t index;  // where the token starts in the input
  std::string_view value;
};

enum class TokenizePolicy : std::uint8_t { Strict, Lenient };

// The token list, always ending with an End token. Values view into `input`.
Expected<std::vector<Token>, std::string> tokenize(std::string_view input, TokenizePolicy policy);

// Decodes the code point at s[i] (invalid bytes decode as themselves) and
// returns it; `i` moves past it.
std::uint32_t next_code_point(std::string_view s, std::size_t& i);

// Identifier rules for group names: ID_Start, "$", "_" first; then ID_Continue,
// "$", ZWNJ, ZWJ.
bool is_valid_name_code_point(std::uint32_t cp, bool first);

}  // namespace orvel::urlpattern
