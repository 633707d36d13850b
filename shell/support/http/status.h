// Standard reason phrases of HTTP status codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvel::http {

// The standard reason phrase of a code, none for a code without one.
std::optional<std::string_view> reason_phrase(std::uint16_t code) noexcept;
// "404 Not Found"; "<code> <unknown status code>" for a code without a phrase.
std::string status_text(std::uint16_t code);

}  // namespace orvel::http
