#include "shell/support/urlpattern/urlpattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvel {
namespace {

UrlPattern make(std::string_view pattern, std::optional<std::string_view> base = {},
                UrlPatternOptions options = {}) {
  auto p = UrlPattern::create(pattern, base, options);
  EXPECT_TRUE(p.has_value()) << pattern << ": " << (p ? "" : p.error());
  return p ? std::move(*p) : *UrlPattern::create(UrlPatternInit{});
}

struct MatchCase {
  const char* pattern;
  const char* url;
  bool expected;
};

TEST(UrlPattern, ConstructorStringMatches) {
  const std::vector<MatchCase> cases = {
      // The shapes the HTTP scope uses.
      {"https://*", "https://example.com/a/b?q=1#f", true},
      {"https://*", "https://example.com:8443/", false},  // host given, port left out: ""
      {"https://*:*", "https://example.com:8443/a/b?q=1", true},
      {"https://*:*", "https://example.com/", true},
      {"https://*:*", "http://example.com/", false},
      {"http://*", "http://127.0.0.1/x", true},
      {"http://*", "https://127.0.0.1/x", false},
      // Host and path groups.
      {"https://*.example.com/*", "https://api.example.com/v1", true},
      {"https://*.example.com/*", "https://example.com/v1", false},
      {"https://{*.}?example.com/*", "https://example.com/v1", true},
      {"https://example.com/users/:id", "https://example.com/users/42", true},
      {"https://example.com/users/:id", "https://example.com/users/42/x", false},
      {"https://example.com/files/*", "https://example.com/files/a/b/c", true},
      {"https://example.com/:a/:b?", "https://example.com/x", true},
      {"https://example.com/(\\d+)", "https://example.com/123", true},
      {"https://example.com/(\\d+)", "https://example.com/12a", false},
      // Canonicalisation of both sides.
      {"https://EXAMPLE.com/a%20b", "https://example.COM/a b", true},
      {"https://example.com:443/", "https://example.com/", true},
      {"https://example.com/a/../b", "https://example.com/b", true},
      {"https://café.com/", "https://xn--caf-dma.com/", true},
      // Search and hash.
      {"https://example.com/?q=:v", "https://example.com/?q=1", true},
      {"https://example.com/#top", "https://example.com/#top", true},
      {"https://example.com/#top", "https://example.com/#bottom", false},
      // Inputs that are not URLs never match.
      {"https://*", "not a url", false},
      {"https://*", "", false},
  };
  for (const auto& c : cases) {
    const UrlPattern p = make(c.pattern);
    EXPECT_EQ(p.test(c.url), c.expected) << c.pattern << " vs " << c.url;
    EXPECT_EQ(p.exec(c.url).has_value(), c.expected) << c.pattern << " vs " << c.url;
  }
}

TEST(UrlPattern, ComponentPatternStrings) {
  // ":pw" would be a named group and "?" after ":id" its modifier, so the
  // password is a braced group and the path ends in fixed text.
  const UrlPattern p = make("https://alice:{pw}@*.example.com:8080/a/:id/b?x=1#h");
  EXPECT_EQ(p.protocol(), "https");
  EXPECT_EQ(p.username(), "alice");
  EXPECT_EQ(p.password(), "pw");
  EXPECT_EQ(p.hostname(), "*.example.com");
  EXPECT_EQ(p.port(), "8080");
  EXPECT_EQ(p.pathname(), "/a/:id/b");
  EXPECT_EQ(p.search(), "x=1");
  EXPECT_EQ(p.hash(), "h");
  EXPECT_FALSE(p.has_regexp_groups());
  EXPECT_TRUE(make("https://a.com/(\\d+)").has_regexp_groups());

  const UrlPattern any = make("https://*");
  EXPECT_EQ(any.hostname(), "*");
  EXPECT_EQ(any.port(), "");
  EXPECT_EQ(any.pathname(), "*");
}

TEST(UrlPattern, ExecGivesInputsAndGroups) {
  const UrlPattern p = make("https://:sub.example.com/users/:id/*");
  auto r = p.exec("https://api.example.com/users/42/posts/7?x#y");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->hostname.input, "api.example.com");
  ASSERT_EQ(r->hostname.groups.size(), 1u);
  EXPECT_EQ(r->hostname.groups[0].first, "sub");
  EXPECT_EQ(r->hostname.groups[0].second, "api");
  EXPECT_EQ(r->pathname.input, "/users/42/posts/7");
  ASSERT_EQ(r->pathname.groups.size(), 2u);
  EXPECT_EQ(r->pathname.groups[0],
            (std::pair<std::string, std::optional<std::string>>{"id", "42"}));
  EXPECT_EQ(r->pathname.groups[1],
            (std::pair<std::string, std::optional<std::string>>{"0", "posts/7"}));
  EXPECT_EQ(r->search.input, "x");
  EXPECT_EQ(r->hash.input, "y");
  ASSERT_EQ(r->inputs.size(), 1u);
  EXPECT_EQ(std::get<std::string>(r->inputs[0]), "https://api.example.com/users/42/posts/7?x#y");

  // An optional group that takes no part has no value.
  const UrlPattern opt = make("https://example.com/a/:b?");
  auto r2 = opt.exec("https://example.com/a");
  ASSERT_TRUE(r2.has_value());
  ASSERT_EQ(r2->pathname.groups.size(), 1u);
  EXPECT_FALSE(r2->pathname.groups[0].second.has_value());
}

TEST(UrlPattern, BaseUrlAndRelativePatterns) {
  const UrlPattern p = make("/api/:v/*", "https://example.com:8443/app/");
  EXPECT_EQ(p.protocol(), "https");
  EXPECT_EQ(p.hostname(), "example.com");
  EXPECT_EQ(p.port(), "8443");
  EXPECT_TRUE(p.test("https://example.com:8443/api/v2/x"));
  EXPECT_FALSE(p.test("https://example.com/api/v2/x"));
  EXPECT_TRUE(p.test("/api/v1/y", "https://example.com:8443/"));
  EXPECT_FALSE(p.test("/api/v1/y"));  // relative input without base

  EXPECT_FALSE(UrlPattern::create("/api/*").has_value());  // relative pattern without base
  EXPECT_FALSE(UrlPattern::create("/api/*", "not a url").has_value());
}

TEST(UrlPattern, DictionaryForm) {
  UrlPatternInit init;
  init.pathname = "/books/:id";
  init.search = "*";
  auto p = UrlPattern::create(init);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->protocol(), "*");
  EXPECT_TRUE(p->test("https://a.example/books/1?x"));
  EXPECT_TRUE(p->test("ftp://b.example/books/2"));
  EXPECT_FALSE(p->test("https://a.example/books/1/2"));

  UrlPatternInit input;
  input.hostname = "Example.COM";
  input.pathname = "/books/7";
  auto r = p->exec(input);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->hostname.input, "example.com");
  EXPECT_EQ(r->pathname.groups[0].second, "7");

  UrlPatternInit with_base;
  with_base.pathname = "books/:id";
  with_base.base_url = "https://example.com/shelf/";
  auto b = UrlPattern::create(with_base);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->pathname(), "/shelf/books/:id");
  EXPECT_EQ(b->hostname(), "example.com");
}

TEST(UrlPattern, IgnoreCaseAppliesToPathSearchAndHash) {
  const UrlPattern p = make("https://example.com/Foo?Q#H", {}, UrlPatternOptions{true});
  EXPECT_TRUE(p.test("https://example.com/foo?q#h"));
  EXPECT_TRUE(p.test("https://EXAMPLE.com/FOO?Q#H"));
  const UrlPattern strict = make("https://example.com/Foo");
  EXPECT_FALSE(strict.test("https://example.com/foo"));
}

TEST(UrlPattern, InvalidPatternsAreErrors) {
  const std::vector<const char*> bad = {
      "https://example.com/:id/:id",        // duplicate group name
      "https://example.com/(",              // unbalanced regexp
      "https://example.com/(a(b))",         // capturing group inside a regexp group
      "https://example.com/(\\m)",          // invalid escape
      "https://example.com/((?<=a+)b)",     // unbounded lookbehind
      "https://example.com/([a--b&&c])",    // mixed class set operations
      "https://example.com/([a-])",         // lone "-" in a class
      "https://example.com/([\\q{ab}])",    // class string literal
      "https://example.com/([(])",          // unescaped syntax character in a class
      "https://example.com/{a",             // unclosed group
      "https://exa mple.com/",              // invalid host
      "https://example.com:99999/",         // invalid port
      "https://example.com/(caf\xc3\xa9)",  // non-ASCII regexp
  };
  for (const char* b : bad) {
    auto p = UrlPattern::create(b);
    EXPECT_FALSE(p.has_value()) << b;
    if (!p) {
      EXPECT_FALSE(p.error().empty()) << b;
    }
  }
}

TEST(UrlPattern, UnicodeSetClasses) {
  const std::vector<MatchCase> cases = {
      {"https://a.com/([[a-z]--[aeiou]])", "https://a.com/b", true},
      {"https://a.com/([[a-z]--[aeiou]])", "https://a.com/e", false},
      {"https://a.com/([\\w&&[^_]])", "https://a.com/x", true},
      {"https://a.com/([\\w&&[^_]])", "https://a.com/_", false},
      {"https://a.com/([^[a-c]--b])", "https://a.com/b", true},
      {"https://a.com/([^[a-c]--b])", "https://a.com/a", false},
      {"https://a.com/([[x][y]z])", "https://a.com/y", true},
      {"https://a.com/([[x][y]z])", "https://a.com/w", false},
      {"https://a.com/([a-c]+)", "https://a.com/abc", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(make(c.pattern).test(c.url), c.expected) << c.pattern << " vs " << c.url;
  }
}

TEST(UrlPattern, HostileInputsStayBounded) {
  // Catastrophic backtracking hits the work limit and counts as no match.
  const UrlPattern p = make("https://example.com/((?:a|a)*c)");
  const std::string url = "https://example.com/" + std::string(5000, 'a') + "b";
  EXPECT_FALSE(p.test(url));
  // Very long inputs do not exhaust the stack.
  const UrlPattern any = make("https://*:*");
  EXPECT_TRUE(any.test("https://example.com/" + std::string(1 << 20, 'x')));
  const UrlPattern named = make("https://example.com/:a/:b/(.*)");
  EXPECT_TRUE(named.test("https://example.com/x/y/" + std::string(1 << 20, 'z')));
}

}  // namespace
}  // namespace orvel
