// Byte-level text checks of the bridge: printable ASCII and HTTP header text. (Case, UTF-8,
// percent-decoding and HTTP token helpers are in shell/support/base.) Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

#include "shell/support/base/http_token.h"  // is_http_token

namespace orvel::bridge {

// Bytes 32 to 126 and tab only.
bool is_printable_ascii(std::string_view text);
// An HTTP header value: no control byte except tab, no DEL.
bool is_http_header_value(std::string_view text);

}  // namespace orvel::bridge
