/*
 * Converts between Unix seconds and three kinds of text: loosely written cookie dates, HTTP dates
 * and strict UTC timestamps. Both parsers check the fields themselves, return nothing on bad input
 * and end in unix_seconds, without clamping the result. Both formatters start from
 * civil_from_unix, which clamps first, so a time out of range prints as the nearest bound.
 */
#include "shell/plugins/http/cookie_date.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include "shell/support/base/ascii.h"

namespace orvel::http_plugin {
namespace {

namespace chrono = std::chrono;

// Unix seconds of a time of day on a date. A day past the month's end counts on into the next
// month, as the calendar's conversion does for a valid year and month.
std::int64_t unix_seconds(chrono::year_month_day date, unsigned hour, unsigned minute,
                          unsigned second) {
  // Days before 1970 are negative and the time of day is added on top: 1969-12-31 23:59:59 is
  // -86400 + 86399 = -1.
  const std::int64_t days = chrono::sys_days(date).time_since_epoch().count();
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

// The calendar fields of a time within the four-digit years.
struct Civil {
  chrono::year_month_day date;
  chrono::weekday weekday;
  chrono::hh_mm_ss<chrono::seconds> time;
};

Civil civil_from_unix(std::int64_t t) {
  // Clamping comes before any calendar work, so an extreme value can neither overflow the
  // conversion nor print a year of five digits.
  const chrono::sys_seconds point{chrono::seconds{clamp_cookie_time(t)}};
  // floor rounds down, also before 1970: -1 falls on 31 December 1969 with 86399 seconds left,
  // 23:59:59. Rounding toward zero would give 1 January and a negative time of day.
  const auto day = chrono::floor<chrono::days>(point);
  return {chrono::year_month_day{day}, chrono::weekday{day}, chrono::hh_mm_ss{point - day}};
}

}  // namespace

std::int64_t clamp_cookie_time(std::int64_t t) {
  return std::clamp(t, kEarliestCookieTime, kLatestCookieTime);
}

// Splits the text into tokens and lets each one fill the first field still empty that it fits,
// tried as time, day, month, year. Tokens that fit nothing, such as a weekday or "GMT", are
// ignored, so the order of the parts is mostly free. "06-Nov-94 08:49:37" splits at the hyphens
// and gives day 6, month 11, year 94, then the time.
std::optional<std::int64_t> parse_cookie_date(std::string_view text) {
  // The colon (0x3A) is left out between two ranges, which keeps a time like 08:49:37 in one
  // token. The unsigned parameter makes bytes from 0x80 up count as token characters.
  auto delimiter = [](unsigned char c) {
    return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) ||
           (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
  };
  std::optional<unsigned> hour, minute, second, day, month;
  std::optional<std::int64_t> year;
  static constexpr std::array<std::string_view, 12> kMonths = {
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};

  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && delimiter(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t start = i;
    while (i < text.size() && !delimiter(static_cast<unsigned char>(text[i]))) ++i;
    std::string_view token = text.substr(start, i - start);
    // Happens only when the text ends in delimiters; the loop condition then stops the scan.
    if (token.empty()) continue;
    // Counts the whole leading run of digits, so a run that is too long fails instead of being
    // cut: "123" is no day. What follows the digits does not matter: "6th" gives 6.
    auto digits = [&](std::string_view t, std::size_t min, std::size_t max, std::size_t& used) {
      used = 0;
      while (used < t.size() && t[used] >= '0' && t[used] <= '9') ++used;
      return used >= min && used <= max;
    };
    // Gets at most four digits from its callers, so the sum cannot overflow.
    auto number = [](std::string_view t) {
      unsigned n = 0;
      for (char c : t) n = n * 10 + static_cast<unsigned>(c - '0');
      return n;
    };
    std::size_t used = 0;
    if (!hour) {
      // hms-time: 1*2DIGIT ":" 1*2DIGIT ":" 1*2DIGIT ( non-digit *OCTET )
      std::string_view t = token;
      std::size_t a = 0, b = 0, c = 0;
      // Each colon is confirmed before the text behind it is cut out. For "8:49:37", a is 1 and b
      // is 2, so the seconds start at a + b + 2 = 5.
      if (digits(t, 1, 2, a) && a < t.size() && t[a] == ':' && digits(t.substr(a + 1), 1, 2, b) &&
          a + 1 + b < t.size() && t[a + 1 + b] == ':' && digits(t.substr(a + b + 2), 1, 2, c)) {
        hour = number(t.substr(0, a));
        minute = number(t.substr(a + 1, b));
        second = number(t.substr(a + b + 2, c));
        continue;
      }
    }
    // Must come before the year, since two digits fit both: in "10 Nov 94" the 10 becomes the day
    // and 94 is left for the year. "94 Nov 10" therefore ends with day 94 and is refused below.
    if (!day && digits(token, 1, 2, used)) {
      day = number(token.substr(0, used));
      continue;
    }
    // Only the first three letters count, in either case: "November" matches "nov" at index 10 and
    // gives month 11.
    if (!month && token.size() >= 3) {
      std::string m = ascii_lowercase(token.substr(0, 3));
      auto it = std::find(kMonths.begin(), kMonths.end(), m);
      if (it != kMonths.end()) {
        month = static_cast<unsigned>(it - kMonths.begin()) + 1;
        continue;
      }
    }
    if (!year && digits(token, 2, 4, used)) {
      year = number(token.substr(0, used));
      continue;
    }
  }
  if (!hour || !minute || !second || !day || !month || !year) return std::nullopt;
  // Two-digit years get their century here: 94 becomes 1994 and 24 becomes 2024. A year such as
  // 123 is left alone and fails the lower bound of 1601.
  if (*year >= 70 && *year <= 99) *year += 1900;
  if (*year >= 0 && *year <= 69) *year += 2000;
  if (*year < 1601 || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  const chrono::year_month_day date{chrono::year{static_cast<int>(*year)}, chrono::month{*month},
                                    chrono::day{*day}};
  if (!date.ok()) return std::nullopt;  // no such day in that month (a 29 February included)
  return unix_seconds(date, *hour, *minute, *second);
}

std::string http_date(std::int64_t t) {
  static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // c_encoding counts from Sunday as 0, the order of kDays, while months count from 1 and need the
  // -1. Time 0 prints as "Thu, 01 Jan 1970 00:00:00 GMT", 29 characters.
  const Civil c = civil_from_unix(t);
  char buf[64];
  std::snprintf(
      buf, sizeof buf, "%s, %02u %s %04d %02d:%02d:%02lld GMT", kDays[c.weekday.c_encoding()],
      static_cast<unsigned>(c.date.day()), kMonths[static_cast<unsigned>(c.date.month()) - 1],
      static_cast<int>(c.date.year()), static_cast<int>(c.time.hours().count()),
      static_cast<int>(c.time.minutes().count()), static_cast<long long>(c.time.seconds().count()));
  return buf;
}

// Writes the 20-character form that parse_utc_timestamp reads, so a time within the clamped range
// comes back unchanged.
std::string utc_timestamp(std::int64_t t) {
  const Civil c = civil_from_unix(t);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02lldZ",
                static_cast<int>(c.date.year()), static_cast<unsigned>(c.date.month()),
                static_cast<unsigned>(c.date.day()), static_cast<int>(c.time.hours().count()),
                static_cast<int>(c.time.minutes().count()),
                static_cast<long long>(c.time.seconds().count()));
  return buf;
}

std::optional<std::int64_t> parse_utc_timestamp(std::string_view s) {
  // YYYY-MM-DDTHH:MM:SSZ
  if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' ||
      s[16] != ':' || s[19] != 'Z') {
    return std::nullopt;
  }
  // Accepts digits alone, so a sign or a space inside a field refuses the whole text. The length
  // check above keeps every index in range.
  auto field = [&](std::size_t at, std::size_t n) -> std::optional<unsigned> {
    unsigned v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (s[i] < '0' || s[i] > '9') return std::nullopt;
      v = v * 10 + static_cast<unsigned>(s[i] - '0');
    }
    return v;
  };
  auto y = field(0, 4), mo = field(5, 2), d = field(8, 2), h = field(11, 2), mi = field(14, 2),
       se = field(17, 2);
  if (!y || !mo || !d || !h || !mi || !se) return std::nullopt;
  // The day is checked against 31, not against its month, and second 60 is accepted. Both carry
  // over in unix_seconds: 2023-02-30 becomes 2 March, and 23:59:60 becomes midnight of the next
  // day.
  if (*mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *h > 23 || *mi > 59 || *se > 60) {
    return std::nullopt;
  }
  const chrono::year_month_day date{chrono::year{static_cast<int>(*y)}, chrono::month{*mo},
                                    chrono::day{*d}};
  return unix_seconds(date, *h, *mi, *se);
}

}  // namespace orvel::http_plugin
