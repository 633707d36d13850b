// The "JSON.parse('...')" form of a JSON text: how a JSON value is written into a script for
// the page, both in the injected scripts and in the message transport's reply scripts.
//
// The text goes into a single-quoted string literal: a backslash is put before every "'" and
// every "\", and the line breaks CR and LF (which a literal may not hold, and which a JSON text
// can only have as white space between tokens) are written as "\r" and "\n", so JSON.parse
// sees the same text. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvel {

// The number of bytes of the form for `json_text`, without the freezing reviver.
std::size_t json_parse_form_size(std::string_view json_text);

// Appends the form for `json_text` to `out`; reserve json_parse_form_size bytes first to
// write it without a reallocation.
void append_json_parse_form(std::string& out, std::string_view json_text);

// "JSON.parse('" + the escaped text + "')"; with `freeze`, the reviver
// ",(_,v)=>Object.freeze(v)" goes before the closing parenthesis.
std::string json_parse_form(std::string_view json_text, bool freeze = false);

}  // namespace orvel
