// The argument of fetch: method tokens, the header list rules, proxies and the reader's errors.
#include "shell/plugins/http/fetch_config.h"

#include <gtest/gtest.h>

#include "shell/plugins/http/utf8_text.h"

namespace orvel::http_plugin {
namespace {

// Follows a fetch argument from JSON to checked values. read_client_config turns the JSON into a
// config or one error text, and build_proxies takes the proxy part of a config that was already
// read. The method, header list and forbidden name checks are called directly, without a config.
// Failures come back as values whose exact text is compared, so rewording a message breaks these
// tests. The last test covers the text that describes bytes which are not UTF-8.
TEST(FetchConfig, MethodTokens) {
  for (const char* ok : {"GET", "POST", "PROPFIND", "m-1!"}) EXPECT_TRUE(valid_method(ok)) << ok;
  // The bad tokens are empty, hold a space, hold bytes outside ASCII, end in a newline or use
  // parentheses, which are HTTP delimiters.
  for (const char* bad : {"", "GE T", "G\xc3\xa9T", "GET\n", "(GET)"}) {
    EXPECT_FALSE(valid_method(bad)) << bad;
  }
}

// Names are matched without regard to case and come out in lower case. A repeat joins the first
// header of its name: X-Trace is third and x-trace fifth in the input, yet both values come out
// together, ahead of accept, and keep their own order.
TEST(FetchConfig, HeaderListDropsForbiddenNamesAndGroupsRepeats) {
  auto list = build_header_list({{"Cookie", "a=b"},
                                 {"Origin", "https://evil.test"},
                                 {"X-Trace", "1"},
                                 {"Accept", "text/html"},
                                 {"x-trace", "2"},
                                 {"Proxy-Authorization", "x"},
                                 {"Sec-Fetch-Mode", "cors"},
                                 {"X-Tab", "a\tb\xc3\xa9"}});
  ASSERT_TRUE(list);
  std::vector<std::pair<std::string, std::string>> got;
  for (auto& h : *list) got.emplace_back(h.name, h.value);
  EXPECT_EQ(
      got,
      (std::vector<std::pair<std::string, std::string>>{
          {"x-trace", "1"}, {"x-trace", "2"}, {"accept", "text/html"}, {"x-tab", "a\tb\xc3\xa9"}}));
  // The last two names stand for whole families, refused by the prefixes proxy- and sec-; the
  // others are fixed names. All are passed in lower case here, while the list above shows mixed
  // case being dropped too.
  for (const char* name : {"accept-charset",
                           "accept-encoding",
                           "access-control-request-headers",
                           "access-control-request-method",
                           "connection",
                           "content-length",
                           "cookie",
                           "dnt",
                           "date",
                           "expect",
                           "host",
                           "origin",
                           "referer",
                           "set-cookie",
                           "te",
                           "trailer",
                           "transfer-encoding",
                           "upgrade",
                           "via",
                           "proxy-x",
                           "sec-x"}) {
    EXPECT_TRUE(forbidden_header(name)) << name;
  }
  EXPECT_FALSE(forbidden_header("x-trace"));
}

TEST(FetchConfig, HeaderErrors) {
  EXPECT_EQ(build_header_list({{"bad name", "x"}}).error(), "invalid HTTP header name");
  EXPECT_EQ(build_header_list({{"", "x"}}).error(), "invalid HTTP header name");
  // Line breaks, other control characters and DEL are refused. Tab and bytes above 0x7f are not,
  // as the X-Tab value in the previous test shows.
  for (const char* value : {"a\nb", "a\rb", "\x01", "a\x7f"}) {
    EXPECT_EQ(build_header_list({{"x", value}}).error(), "failed to parse header value") << value;
  }
  // A forbidden name is skipped before its value is looked at.
  EXPECT_TRUE(build_header_list({{"cookie", "a\nb"}}));
}

TEST(FetchConfig, ReadsTheWholeConfiguration) {
  auto c = read_client_config(Json::parse(R"({
    "method": "POST", "url": "https://example.com:8443/a?b#c",
    "headers": [["a", "1"]], "data": [1, 2, 255], "connectTimeout": 1500,
    "maxRedirections": 0,
    "proxy": {"all": "http://p.test:3128",
              "https": {"url": "http://q.test", "basicAuth": {"username": "u", "password": "p"},
                        "noProxy": "localhost, .internal"}},
    "danger": {"acceptInvalidCerts": false, "acceptInvalidHostnames": false}})"));
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->method, "POST");
  EXPECT_EQ(c->url->href(), "https://example.com:8443/a?b#c");
  EXPECT_EQ(c->data, (std::vector<std::uint8_t>{1, 2, 255}));
  EXPECT_EQ(c->connect_timeout_ms, 1500u);
  EXPECT_EQ(c->max_redirections, 0u);
  ASSERT_TRUE(c->danger);
  auto proxies = build_proxies(*c->proxy);
  ASSERT_TRUE(proxies) << proxies.error();
  // An assertion rather than an expectation, because the lines below index the second rule.
  ASSERT_EQ(proxies->rules.size(), 2u);
  // Rules keep the order all, then https, so index 1 is the https entry. Its URL names no port,
  // and the default of the proxy's own scheme is written out: http gives 80, although the rule is
  // for https traffic.
  EXPECT_EQ(proxies->rules[1].server.url, "http://q.test:80");
  EXPECT_EQ(proxies->rules[1].server.username, "u");
  // The noProxy text is split at commas, the space after one is ignored, and a leading dot matches
  // hosts below that domain.
  EXPECT_TRUE(proxies->rules[1].bypass.matches("a.internal"));
}

TEST(FetchConfig, ReaderErrors) {
  // Where the fault lies inside a field, its name is appended as "(in ...)", innermost first: a
  // bad proxy.all ends in all, then proxy. A missing top-level field is named in the message
  // itself.
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"url": "http://x", "headers": []})", "missing field `method`"},
      {R"({"method": "GET", "url": "/rel", "headers": []})",
       "relative URL without a base (in `url`)"},
      {R"({"method": "GET", "url": "http://x"})", "missing field `headers`"},
      {R"({"method": "GET", "url": "http://x", "headers": [["a"]]})",
       "invalid type: sequence, expected a tuple of size 2 (in `headers`)"},
      {R"({"method": "GET", "url": "http://x", "headers": [], "data": [256]})",
       "invalid value: integer `256`, expected u8 (in `data`)"},
      {R"({"method": "GET", "url": "http://x", "headers": [], "proxy": {"all": 5}})",
       "the value matches none of the accepted forms: a proxy URL string, or an object with "
       "`url`, an optional `basicAuth` {username, password} and an optional `noProxy` string "
       "(in `all`) (in `proxy`)"},
      {"5", "invalid type: integer `5`, expected a map"},
  };
  for (const Case& c : cases) {
    auto r = read_client_config(Json::parse(c.json));
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error(), c.error) << c.json;
  }
}

TEST(Utf8Text, NamesTheLengthAndIndexOfTheBadSequence) {
  // No text means the bytes are valid. The length counts only the bytes that could still begin a
  // character: in e2 82 x the first two fit and x does not, giving 2. The same e2 82 at the end of
  // input is incomplete instead. ed a0 would start a surrogate and c0 can never start a character,
  // so both give 1.
  struct Case {
    std::string_view bytes;
    std::optional<std::string> text;
  } cases[] = {
      {"plain \xc3\xa9 \xf0\x9f\x98\x80", std::nullopt},
      {"abc\xff", "invalid utf-8 sequence of 1 bytes from index 3"},
      {"ab\xe2\x82", "incomplete utf-8 byte sequence from index 2"},
      {"ab\xe2\x82x", "invalid utf-8 sequence of 2 bytes from index 2"},
      {"\xf0\x9f\x98x", "invalid utf-8 sequence of 3 bytes from index 0"},
      {"\xed\xa0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xc0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_error_text(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace orvel::http_plugin
