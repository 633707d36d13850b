// The times of cookies: Unix seconds, read from a cookie-date (RFC 6265) and written as an HTTP
// date or as the cookie file's UTC timestamp. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvel::http_plugin {

// Expiry times are kept within four-digit years.
inline constexpr std::int64_t kLatestCookieTime = 253402300799;    // 9999-12-31T23:59:59Z
inline constexpr std::int64_t kEarliestCookieTime = -62135596800;  // 0001-01-01T00:00:00Z

// The time moved into [kEarliestCookieTime, kLatestCookieTime].
std::int64_t clamp_cookie_time(std::int64_t unix_seconds);

// RFC 6265 cookie-date; none when it is not one.
std::optional<std::int64_t> parse_cookie_date(std::string_view text);
// "Sun, 06 Nov 1994 08:49:37 GMT", of the time clamped.
std::string http_date(std::int64_t unix_seconds);
// "1994-11-06T08:49:37Z", of the time clamped, and back (a day past the month's end counts on
// into the next month, a 60th second into the next minute).
std::string utc_timestamp(std::int64_t unix_seconds);
std::optional<std::int64_t> parse_utc_timestamp(std::string_view text);

}  // namespace orvel::http_plugin
