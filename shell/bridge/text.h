// Byte-level text helpers of the bridge: percent-decoding, UTF-8 checks, header-text checks.
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace orvel::bridge {

// Decodes "%XX" escapes; a "%" without two hex digits after it stays as it is.
std::string percent_decode(std::string_view text);

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD (one per maximal subpart).
std::string utf8_lossy(std::string text);
bool is_utf8(std::string_view text);

// Bytes 32 to 126 and tab only.
bool is_printable_ascii(std::string_view text);
// An HTTP token (header name, media type part): one or more of the token characters.
bool is_http_token(std::string_view text);
// An HTTP header value: no control byte except tab, no DEL.
bool is_http_header_value(std::string_view text);

bool ascii_iequals(std::string_view a, std::string_view b);
std::string_view trim_http_space(std::string_view text);

}  // namespace orvel::bridge
