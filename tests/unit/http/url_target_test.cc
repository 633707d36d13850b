#include "shell/support/http/url_target.h"

#include <gtest/gtest.h>

namespace orvel::http {
namespace {

TEST(UrlTarget, ParsesAbsoluteUrlsIntoTheirParts) {
  auto t = parse_target("HTTP://Example.COM:8080/a b?q=1#frag");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->scheme, "http");
  EXPECT_EQ(t->host, "example.com");
  EXPECT_EQ(t->port, 8080);
  EXPECT_TRUE(t->is_http());

  auto v6 = parse_target("https://[::1]/x");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host, "::1");
  EXPECT_EQ(v6->port, 443);

  auto bare = parse_target("http://127.0.0.1");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->href, "http://127.0.0.1/");
  EXPECT_EQ(bare->port, 80);
}

TEST(UrlTarget, SendsTheUrlStandardSerialisation) {
  struct Case {
    const char* in;
    const char* href;
  } cases[] = {
      {"  http://EXAMPLE.com/a/../b c?d e#f g", "http://example.com/b%20c?d%20e#f%20g"},
      {"https://b\u00fccher.example:443/", "https://xn--bcher-kva.example/"},
      {"http://0x7f.1:8080", "http://127.0.0.1:8080/"},
      {"http://[0:0::1]/", "http://[::1]/"},
  };
  for (const auto& c : cases) {
    auto t = parse_target(c.in);
    ASSERT_TRUE(t) << c.in;
    EXPECT_EQ(t->href, c.href);
  }
}

TEST(UrlTarget, TextsThatAreNotUrls) {
  for (const char* text : {"", "not a url", "example.com/path", "http://", "://x"}) {
    EXPECT_FALSE(parse_target(text)) << text;
  }
  auto ftp = parse_target("ftp://127.0.0.1/file");
  ASSERT_TRUE(ftp);
  EXPECT_FALSE(ftp->is_http());
}

TEST(UrlTarget, ResolvesLocationsAndBuildsReferers) {
  auto base = parse_target("https://user:pw@host.test/dir/page?x=1#top");
  ASSERT_TRUE(base);
  EXPECT_EQ(resolve_location(*base, "other")->href, "https://user:pw@host.test/dir/other");
  EXPECT_EQ(resolve_location(*base, "/root")->href, "https://user:pw@host.test/root");
  EXPECT_EQ(resolve_location(*base, "http://else.test:81/")->port, 81);
  EXPECT_EQ(referer_text(*base), "https://host.test/dir/page?x=1");
}

}  // namespace
}  // namespace orvel::http
