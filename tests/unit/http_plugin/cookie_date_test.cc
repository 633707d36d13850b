// Cookie times on the calendar: leap days, the ends of the four-digit years, and the cookie
// file's timestamps with days past a month's end.
#include "shell/plugins/http/cookie_date.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvel::http_plugin {
namespace {

// Checks how cookie times move between text, seconds since 1970 and the two printed forms. Each
// test walks a table in which nullopt marks text that has to be refused. Accepted cookie dates are
// printed again with http_date, so weekday, zero padding and century are checked in one
// comparison.
TEST(CookieDate, LeapDaysAndTheEndsOfTheYears) {
  struct Case {
    const char* text;
    std::optional<std::string> http;  // http_date of the parsed time
  };
  // 2000 is a leap year because 400 divides it, and 1900 is not because 100 does and 400 does not.
  // Two-digit years split at 70: 69 becomes 2069 and 70 becomes 1970. The earliest accepted year
  // is 1601.
  const Case cases[] = {
      {"29 Feb 2016 12:00:00", "Mon, 29 Feb 2016 12:00:00 GMT"},
      {"29 Feb 2000 00:00:00", "Tue, 29 Feb 2000 00:00:00 GMT"},
      {"29 Feb 2015 12:00:00", std::nullopt},
      {"29 Feb 1900 12:00:00", std::nullopt},
      {"31 Apr 2016 12:00:00", std::nullopt},
      {"30 Apr 2016 23:59:59", "Sat, 30 Apr 2016 23:59:59 GMT"},
      {"1 Jan 1601 00:00:00", "Mon, 01 Jan 1601 00:00:00 GMT"},
      {"31 Dec 1600 23:59:59", std::nullopt},
      {"31 Dec 9999 23:59:59", "Fri, 31 Dec 9999 23:59:59 GMT"},
      {"1 Jan 69 00:00:00", "Tue, 01 Jan 2069 00:00:00 GMT"},
      {"1 Jan 70 00:00:00", "Thu, 01 Jan 1970 00:00:00 GMT"},
      {"0 Jan 2016 00:00:00", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto t = parse_cookie_date(c.text);
    // Stops the test on a mismatch, so below this line a parsed time guarantees that c.http holds
    // a value.
    ASSERT_EQ(t.has_value(), c.http.has_value()) << c.text;
    if (!t) continue;
    EXPECT_EQ(http_date(*t), *c.http) << c.text;
  }
}

TEST(CookieDate, TimesOutsideTheFourDigitYearsAreClamped) {
  struct Case {
    std::int64_t t;
    const char* http;
    const char* utc;
  };
  const Case cases[] = {
      {0, "Thu, 01 Jan 1970 00:00:00 GMT", "1970-01-01T00:00:00Z"},
      {-1, "Wed, 31 Dec 1969 23:59:59 GMT", "1969-12-31T23:59:59Z"},
      {kLatestCookieTime, "Fri, 31 Dec 9999 23:59:59 GMT", "9999-12-31T23:59:59Z"},
      {kLatestCookieTime + 1, "Fri, 31 Dec 9999 23:59:59 GMT", "9999-12-31T23:59:59Z"},
      {kEarliestCookieTime, "Mon, 01 Jan 0001 00:00:00 GMT", "0001-01-01T00:00:00Z"},
      {kEarliestCookieTime - 86400, "Mon, 01 Jan 0001 00:00:00 GMT", "0001-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(http_date(c.t), c.http) << c.t;
    EXPECT_EQ(utc_timestamp(c.t), c.utc) << c.t;
    // The printed text reads back as the clamped time, not the input: kLatestCookieTime + 1 comes
    // back as kLatestCookieTime.
    EXPECT_EQ(parse_utc_timestamp(c.utc), clamp_cookie_time(c.t)) << c.t;
  }
}

TEST(CookieDate, FileTimestampsCountOnPastTheMonthsEnd) {
  struct Case {
    const char* text;
    std::optional<const char*> same_as;
  };
  // A day up to 31 is accepted in a shorter month and carried over: February 2015 has 28 days, so
  // the 31st is three days on, 3 March. Second 60 carries the same way, here into the next year.
  // Month 0 or 13, day 32, hour 24, second 61 and a missing Z are refused.
  const Case cases[] = {
      {"2015-02-31T00:00:00Z", "2015-03-03T00:00:00Z"},
      {"2016-02-30T00:00:00Z", "2016-03-01T00:00:00Z"},
      {"2015-12-31T23:59:60Z", "2016-01-01T00:00:00Z"},
      {"2015-00-01T00:00:00Z", std::nullopt},
      {"2015-13-01T00:00:00Z", std::nullopt},
      {"2015-01-32T00:00:00Z", std::nullopt},
      {"2015-01-01T24:00:00Z", std::nullopt},
      {"2015-01-01T00:00:61Z", std::nullopt},
      {"2015-01-01T00:00:00", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto t = parse_utc_timestamp(c.text);
    ASSERT_EQ(t.has_value(), c.same_as.has_value()) << c.text;
    if (!t) continue;
    EXPECT_EQ(t, parse_utc_timestamp(*c.same_as)) << c.text;
  }
}

}  // namespace
}  // namespace orvel::http_plugin
