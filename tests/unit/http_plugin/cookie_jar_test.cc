// The cookie store: Set-Cookie parsing, storing and selecting by the RFC 6265 rules, public
// suffixes, and the cookie file's text.
#include "shell/plugins/http/cookie_jar.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "shell/support/http/url_target.h"

namespace orvel::http_plugin {
namespace {

// Checks cookie text parsing, the choice of cookies for a URL and the JSON text kept in the file.
// Jar tests store Set-Cookie lines for a request URL and then compare the whole Cookie header for
// other URLs, which covers order as well as presence. Time comes from a variable of the fixture,
// so expiry is tested by moving that variable and not by waiting. A counter fed by the jar's
// change callback shows whether a store altered anything.
constexpr std::int64_t kNow = 1800000000;  // 2027-01-15T08:00:00Z

// The result is dereferenced unchecked, so this takes only URLs that parse.
http::Target target(const char* url) { return *http::parse_target(url); }

struct JarTest : ::testing::Test {
  std::int64_t now = kNow;
  // The clock reads the member at each call, so a test that adds to `now` moves the jar's time at
  // once.
  CookieJar jar{[this] { return now; }};
  int changes = 0;
  void SetUp() override {
    jar.on_change([this] { ++changes; });
  }
  // The marker keeps "no header at all" apart from a header with empty text.
  std::string header(const char* url) { return jar.header_for(target(url)).value_or("<none>"); }
};

TEST(SetCookieText, ParsesAttributesAndWritesThemInOrder) {
  // The input mixes blanks, letter case and attribute order on purpose. The written form has one
  // fixed order, drops the domain's leading dot, lowercases the domain and leaves out the unknown
  // attribute.
  auto c = parse_set_cookie(
      " id = a1 ; path=/p; Domain=.Example.COM; secure; HTTPONLY; samesite=lax; Partitioned; "
      "Max-Age=60; Expires=Wed, 21 Oct 2015 07:28:00 GMT; Unknown=1");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->name, "id");
  EXPECT_EQ(c->value, "a1");
  EXPECT_EQ(raw_cookie_text(*c),
            "id=a1; HttpOnly; SameSite=Lax; Partitioned; Secure; Path=/p; Domain=example.com; "
            "Max-Age=60; Expires=Wed, 21 Oct 2015 07:28:00 GMT");
  for (const char* bad : {"novalue", "=x", "", "; a=b", "a\x01=b"}) {
    EXPECT_FALSE(parse_set_cookie(bad)) << bad;
  }
}

// Writing and parsing again must reach the same cookie, because the cookie file stores this text
// and reads it back on the next start.
TEST(SetCookieText, WrittenTextReadsBackTheSameCookie) {
  const std::string cases[] = {
      "a=b; Domain=.\tx.example",
      "a=b; Domain=.. x.example; Path=/p",
      "a=b; domain=.",
      "a=b; Domain=",
      "a=b; Path=; Secure",
      // A fuzzer's input: a tab after the dot, bytes that are not UTF-8 and NULs on the way.
      std::string("\xb8=http\xe2"
                  "D\xfe;[[[V([[[[[[[\0[[\0;;[;\tA\xce;domain=.\t\xebhtDD_",
                  49),
  };
  // The second parse is compared by domain and by written text, so a change on either side of the
  // round trip shows.
  for (const std::string& text : cases) {
    auto c = parse_set_cookie(text);
    ASSERT_TRUE(c) << text;
    auto again = parse_set_cookie(raw_cookie_text(*c));
    ASSERT_TRUE(again) << text;
    EXPECT_EQ(again->domain, c->domain) << text;
    EXPECT_EQ(raw_cookie_text(*again), raw_cookie_text(*c)) << text;
  }
  // One leading dot is removed and the tab behind it stays part of the domain. The writer puts the
  // dot back in this case, since a tab directly after the equals sign could be trimmed as
  // surrounding blank on reading.
  EXPECT_EQ(parse_set_cookie("a=b; Domain=.\tx.example")->domain, "\tx.example");
  EXPECT_EQ(raw_cookie_text(*parse_set_cookie("a=b; Domain=.\tx.example")),
            "a=b; Domain=.\tx.example");
  EXPECT_EQ(raw_cookie_text(*parse_set_cookie("a=b; Domain=.X.example")), "a=b; Domain=x.example");
}

TEST(SetCookieText, CookieDates) {
  // The first three texts are the same moment in three layouts. 21 October 1970 is 293 days after
  // 1 January, and 293 * 86400 gives 25315200. Unlike the file's timestamps, a cookie date on 31
  // February is refused and not carried into March.
  struct Case {
    const char* text;
    std::optional<std::int64_t> t;
  } cases[] = {
      {"Wed, 21 Oct 2015 07:28:00 GMT", 1445412480},
      {"Wednesday, 21-Oct-15 07:28:00 GMT", 1445412480},
      {"Wed Oct 21 07:28:00 2015", 1445412480},
      {"21 Oct 1970 00:00:00", 25315200},
      {"Wed, 31 Feb 2015 07:28:00 GMT", std::nullopt},
      {"Wed, 21 Oct 1500 07:28:00 GMT", std::nullopt},
      {"not a date", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_cookie_date(c.text), c.t) << c.text;
  EXPECT_EQ(http_date(1445412480), "Wed, 21 Oct 2015 07:28:00 GMT");
  EXPECT_EQ(utc_timestamp(1445412480), "2015-10-21T07:28:00Z");
  EXPECT_EQ(parse_utc_timestamp("2015-10-21T07:28:00Z"), 1445412480);
  EXPECT_FALSE(parse_utc_timestamp("2015-10-21 07:28:00Z"));
}

TEST_F(JarTest, HostOnlyDomainAndPathMatching) {
  // Without a Path attribute the path comes from the request: /app/page gives /app. The four
  // cookies arrive in one store call, which counts as one change.
  jar.store(target("http://www.example.com/app/page"),
            {"host=1", "dom=2; Domain=example.com", "root=3; Path=/", "deep=4; Path=/app/x"});
  EXPECT_EQ(changes, 1);
  // Longer paths come first: /app/x, then the two with /app in the order stored, then /.
  EXPECT_EQ(header("http://www.example.com/app/x/y"), "deep=4; host=1; dom=2; root=3");
  EXPECT_EQ(header("http://www.example.com/app"), "host=1; dom=2; root=3");
  EXPECT_EQ(header("http://other.example.com/app"), "dom=2");
  // The domain cookie matches this host, but its path /app does not cover /.
  EXPECT_EQ(header("http://other.example.com/"), "<none>");
  EXPECT_EQ(header("http://www.example.com/other"), "root=3");
  EXPECT_EQ(header("http://example.org/"), "<none>");
}

TEST_F(JarTest, RefusesForeignAndPublicSuffixDomains) {
  // com and co.uk are public suffixes, other.com is unrelated, and b.example.com is a sibling of
  // the requesting host and not a parent.
  jar.store(target("http://a.example.com/"), {"x=1; Domain=com", "y=2; Domain=other.com",
                                              "z=3; Domain=b.example.com", "w=4; Domain=co.uk"});
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(jar.cookies().empty());
  // A public suffix that is the host itself makes a host-only cookie.
  jar.store(target("http://localhost:8080/"), {"l=1; Domain=localhost"});
  ASSERT_EQ(jar.cookies().size(), 1u);
  EXPECT_EQ(jar.cookies()[0].domain_kind, CookieDomain::HostOnly);
  EXPECT_TRUE(is_public_suffix("co.uk"));
  EXPECT_FALSE(is_public_suffix("example.co.uk"));
}

TEST_F(JarTest, ExpiryReplacementSecureAndMalformed) {
  jar.store(target("https://s.test/"), {"a=1; Max-Age=10", "b=2", "garbage", "c=3; Secure"});
  EXPECT_EQ(header("https://s.test/"), "a=1; b=2; c=3");
  // The Secure cookie is held back from a plain http request to the same host.
  EXPECT_EQ(header("http://s.test/"), "a=1; b=2");
  jar.store(target("http://s.test/"), {"d=4; Secure"});  // a plain origin cannot set one
  EXPECT_EQ(header("https://s.test/"), "a=1; b=2; c=3");
  // The new value takes the old cookie's place in the order, between a and c, and does not move to
  // the end.
  jar.store(target("https://s.test/"), {"b=22"});
  EXPECT_EQ(header("https://s.test/"), "a=1; b=22; c=3");
  // Eleven seconds pass the ten allowed by Max-Age, so `a` disappears without another store call.
  now += 11;
  EXPECT_EQ(header("https://s.test/"), "b=22; c=3");
  // A Max-Age of 0 removes the stored cookie with the same name, domain and path.
  jar.store(target("https://s.test/"), {"b=x; Max-Age=0"});
  EXPECT_EQ(header("https://s.test/"), "c=3");
  jar.store(target("https://s.test/"), {"e=5; Expires=Wed, 21 Oct 2015 07:28:00 GMT"});
  EXPECT_EQ(header("https://s.test/"), "c=3");
}

TEST_F(JarTest, FileHoldsOnlyCookiesWithAFutureExpiryAndReloads) {
  // `s` has no expiry and stays out of the file; `d` names a domain that does not belong to
  // 127.0.0.1.
  jar.store(target("http://127.0.0.1:8080/a/b"),
            {"s=session", "p=persist; Max-Age=3600; HttpOnly; SameSite=Strict",
             "d=dom; Domain=example.com"});
  std::string text = jar.file_text();
  EXPECT_EQ(text.find('\n'), std::string::npos);
  auto json = nlohmann::json::parse(text);
  ASSERT_EQ(json.size(), 1u);
  // The path /a comes from the request /a/b, so raw_cookie has no Path and the flag beside it is
  // false. The clock stands at 08:00:00, and 3600 seconds later is 09:00:00.
  EXPECT_EQ(text,
            "[{\"raw_cookie\":\"p=persist; HttpOnly; SameSite=Strict; Max-Age=3600\","
            "\"path\":[\"/a\",false],\"domain\":{\"HostOnly\":\"127.0.0.1\"},"
            "\"expires\":{\"AtUtc\":\"2027-01-15T09:00:00Z\"}}]");

  CookieJar again([this] { return now; });
  ASSERT_TRUE(again.load_file_text(text));
  EXPECT_EQ(again.header_for(target("http://127.0.0.1:8080/a/c")), "p=persist");
  EXPECT_EQ(again.file_text(), text);
  // An expired entry is dropped on load.
  CookieJar later([this] { return now + 3601; });
  ASSERT_TRUE(later.load_file_text(text));
  EXPECT_TRUE(later.cookies().empty());
}

TEST_F(JarTest, DamagedFilesAreRefused) {
  // The list goes from broken JSON to JSON of the wrong shape: not an array, an entry that is no
  // object, missing members, and a domain given as a plain string.
  for (const char* text : {"", "{", "{}", "[1]", "[{\"raw_cookie\":\"a=b\"}]",
                           "[{\"raw_cookie\":\"a=b\",\"path\":[\"/\",true],\"domain\":\"x\","
                           "\"expires\":\"SessionEnd\"}]"}) {
    EXPECT_FALSE(jar.load_file_text(text)) << text;
  }
  EXPECT_TRUE(jar.load_file_text("[]"));
  EXPECT_TRUE(jar.load_file_text(
      "[{\"raw_cookie\":\"a=b; Path=/x\",\"path\":[\"/x\",true],\"domain\":{\"Suffix\":"
      "\"example.com\"},\"expires\":{\"AtUtc\":\"2030-01-01T00:00:00Z\"}}]"));
  // A Suffix domain also matches hosts below it, so w.example.com gets the cookie stored for
  // example.com.
  EXPECT_EQ(header("http://w.example.com/x/y"), "a=b");
}

}  // namespace
}  // namespace orvel::http_plugin
