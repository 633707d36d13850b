// The text of the first UTF-8 error in a byte string, as the page sees it for a response header
// value that is not UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvel::http_plugin {

// "invalid utf-8 sequence of 1 bytes from index 3" (the length of the invalid sequence and
// where it starts) or "incomplete utf-8 byte sequence from index 5" (the text ends inside a
// sequence); none when the text is valid UTF-8.
std::optional<std::string> utf8_error_text(std::string_view bytes);

}  // namespace orvel::http_plugin
