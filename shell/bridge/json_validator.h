// A fast test of whether a text is one JSON value, for large texts that do not come from the
// program's own JSON writer. Any thread.
#pragma once

#include <string_view>

namespace orvel::bridge {

// True when the text is certainly one JSON value (surrounding white space allowed). False
// means invalid or not decided here (a leading byte-order mark, an integer beyond 64 bits,
// very deep nesting): the JSON reader then decides and names the problem.
bool surely_valid_json(std::string_view text);

}  // namespace orvel::bridge
