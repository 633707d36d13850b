// Internal steps of building a URL pattern: compiling one component, the
// constructor-string parser and the processing of dictionaries.
#pragma once

#include <string>
#include <string_view>

#include "shell/support/base/expected.h"
#include "shell/support/urlpattern/parts.h"
#include "shell/support/urlpattern/urlpattern.h"

namespace orvel::urlpattern {

Expected<UrlPattern::Component, std::string> compile_component(std::string_view input,
                                                               const EncodingCallback& encode,
                                                               const PatternOptions& options);

// True when the protocol component matches one of the special schemes.
bool matches_special_scheme(const UrlPattern::Component& protocol);

// Splits a constructor string into component pattern strings.
Expected<UrlPatternInit, std::string> parse_constructor_string(std::string_view input);

// Pattern: the members are pattern strings (only the base URL's values are
// escaped); Url: the members are URL values and are canonicalised, and unset
// components become "".
enum class InitType : std::uint8_t { Pattern, Url };
Expected<UrlPatternInit, std::string> process_init(const UrlPatternInit& init, InitType type);

}  // namespace orvel::urlpattern
