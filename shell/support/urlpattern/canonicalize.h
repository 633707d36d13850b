// Canonical forms of URL component values, as the URL parser gives them: each
// value is run through a dummy URL's setter (or the parser state the setter
// uses). The error texts say which value was rejected.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/support/base/expected.h"

namespace orvel::urlpattern {

using Canon = Expected<std::string, std::string>;

Canon canonicalize_protocol(std::string_view value);
Canon canonicalize_username(std::string_view value);
Canon canonicalize_password(std::string_view value);
// A URL's host name; the value ends at "/", "?", "#" or "\\" as in the setter.
Canon canonicalize_hostname(std::string_view value);
// Fixed text of a host name pattern: those delimiters are refused instead.
Canon canonicalize_hostname_pattern_text(std::string_view value);
Canon canonicalize_ipv6_hostname(std::string_view value);
Canon canonicalize_port(std::string_view value, std::optional<std::string_view> protocol = {});
Canon canonicalize_pathname(std::string_view value);
Canon canonicalize_opaque_pathname(std::string_view value);
Canon canonicalize_search(std::string_view value);
Canon canonicalize_hash(std::string_view value);

}  // namespace orvel::urlpattern
