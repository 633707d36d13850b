// The URL of one request as the client uses it: the serialisation of the WHATWG URL parser
// (orvel_url), handed to curl and shown in errors, and the parts that proxy choice and
// redirect rules look at.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/support/base/expected.h"

namespace orvel::http {

struct Target {
  std::string href;        // normalised text, as sent and as shown in errors
  std::string scheme;      // lower case
  std::string host;        // lower case, IPv6 without brackets
  std::uint16_t port = 0;  // explicit, else the scheme's default (0 when it has none)

  bool is_http() const { return scheme == "http" || scheme == "https"; }
};

// Parses an absolute URL; none when the text is not a URL at all.
std::optional<Target> parse_target(std::string_view text);
// Resolves a Location value against the URL that answered with it; none when it is unusable.
std::optional<Target> resolve_location(const Target& base, std::string_view location);
// The URL with user name, password and fragment removed, as sent in a referer header.
std::string referer_text(const Target& from);

}  // namespace orvel::http
