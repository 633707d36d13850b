// Character classes of JavaScript "v"-flag (Unicode sets) expressions, written
// for PCRE2: nested classes, differences ("[A--B]") and intersections ("[A&&B]")
// become lookahead forms that match one code point; plain classes are kept as
// they are. Class syntax that the "v" flag forbids is refused.
#pragma once

#include <string>
#include <string_view>

#include "shell/support/base/expected.h"

namespace orvel::urlpattern {

// The expression with every class in PCRE2 form, or the reason it is refused.
Expected<std::string, std::string> translate_unicode_sets(std::string_view regexp);

}  // namespace orvel::urlpattern
