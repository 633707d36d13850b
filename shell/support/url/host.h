// Host parsing and serialisation for the URL parser (internal to orvel_url).
#pragma once

#include <string>
#include <string_view>

#include "shell/support/url/url.h"

namespace orvel::url_detail {

// The host parser: parses `input` (with `not_special` the opaque-host parser) and
// writes the host's serialisation to `out` (replacing its contents).
Expected<HostKind, UrlError> parse_host(std::string_view input, bool not_special, std::string& out);

// The URL Standard's domain to ASCII (UTS #46 ToASCII through ICU, with the standard's flags),
// appended to `out`; `domain` is UTF-8. Fails on invalid UTF-8, on a name UTS #46 rejects and
// on an empty result.
Status<UrlError> domain_to_ascii(std::string_view domain, std::string& out);

}  // namespace orvel::url_detail
