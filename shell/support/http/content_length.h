// The body length a response head announces through its Content-Length fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/support/http/response.h"

namespace orvel::http {

// What the Content-Length fields of one head say.
struct AnnouncedLength {
  bool valid = true;                    // false: the head must be refused
  std::optional<std::uint64_t> length;  // none: no field
};

// The largest length the transfer layer can hold (curl counts in a signed 64-bit offset).
inline constexpr std::uint64_t kMaxContentLength = 0x7fff'ffff'ffff'ffffULL;

// One value: decimal digits only, at most kMaxContentLength; none otherwise.
std::optional<std::uint64_t> parse_length_value(std::string_view text) noexcept;

// Every Content-Length field of `headers` (names in lower case), each possibly a
// comma-separated list. Valid when every value is a number and all of them are the same; a
// value that is not a number, is too large, or differs from another makes the head invalid,
// so that no body can be measured against a length the client could not read.
AnnouncedLength announced_length(const std::vector<Header>& headers);

}  // namespace orvel::http
