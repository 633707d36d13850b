// Reading decimal numbers from text: ids in headers, URLs and page values. Pure functions; any
// thread.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

namespace orvel {

// Whether a "+" may stand before the digits.
enum class PlusSign : bool { Refused, Allowed };

// One or more ASCII digits (leading zeros allowed) of a value up to 4,294,967,295, after one
// "+" where `plus` allows it; nothing for any other text (a "-", white space, a digit beyond
// ASCII, too large a value).
constexpr std::optional<std::uint32_t> parse_decimal_u32(std::string_view text,
                                                         PlusSign plus = PlusSign::Refused) {
  if (plus == PlusSign::Allowed && text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace orvel
