// The URL scope of fetch: widening of left-out components, deny before allow, the program's
// four entries.
#include "shell/plugins/http/url_scope.h"

#include <gtest/gtest.h>

namespace orvel::http_plugin {
namespace {

// Checks which URLs a scope admits, given lists of allow and deny patterns. The helper builds a
// shared scope from plain texts, which each test wraps in a UrlScope and queries through allows.
// Allow texts are read as bare strings and deny texts as objects with a url key, so both entry
// forms are used. The read results are dereferenced directly, so a text passed here must be
// readable as an entry, even one whose pattern matches nothing.
SharedScope<UrlScopeEntry> scope_of(std::vector<std::string> allow,
                                    std::vector<std::string> deny = {}) {
  auto s = std::make_shared<DecodedScope<UrlScopeEntry>>();
  for (auto& a : allow) s->allow.push_back(*read_url_scope_entry(nlohmann::json(a)));
  for (auto& d : deny) s->deny.push_back(*read_url_scope_entry({{"url", d}}));
  return s;
}

TEST(UrlScope, ProgramEntriesAdmitEveryHttpAndHttpsUrl) {
  UrlScope scope{{scope_of({"https://*", "https://*:*", "http://*", "https://*:*"})}};
  for (const char* url :
       {"http://example.com/", "http://example.com:8080/a/b?c=d#e", "https://127.0.0.1:9/x",
        "https://user:pw@host.test/p?q", "http://[::1]:21660/", "https://a.b.c/"}) {
    EXPECT_TRUE(scope.allows(url)) << url;
  }
  // Leaving out a port or path widens a pattern, but the scheme still has to match.
  for (const char* url : {"ftp://example.com/", "ws://example.com/"}) {
    EXPECT_FALSE(scope.allows(url)) << url;
  }
}

TEST(UrlScope, LeftOutAndEmptyComponentsMatchAnything) {
  // An empty part counts as left out: "/" admits /deep/path and "a?" admits ?z=1. A part that is
  // given does restrict, so :8443 refuses the URL with the default port.
  struct Case {
    const char* pattern;
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://example.com", "https://example.com/any/path?q=1#h", true},
      {"https://example.com/", "https://example.com/deep/path", true},
      {"https://example.com/", "https://example.com:444/", true},
      {"https://example.com/api/*", "https://example.com/api/v1?x", true},
      {"https://example.com/api/*", "https://example.com/other", false},
      {"https://example.com/a?", "https://example.com/a?z=1", true},
      {"https://*.example.com", "https://sub.example.com/x", true},
      {"https://*.example.com", "https://example.org/x", false},
      {"https://example.com:8443", "https://example.com:8443/", true},
      {"https://example.com:8443", "https://example.com/", false},
  };
  for (const Case& c : cases) {
    UrlScope scope{{scope_of({c.pattern})}};
    EXPECT_EQ(scope.allows(c.url), c.allowed) << c.pattern << " " << c.url;
  }
}

TEST(UrlScope, DenyWinsAndBrokenPatternsMatchNothing) {
  // blocked.test matches both lists and is refused.
  UrlScope scope{{scope_of({"https://*"}, {"https://blocked.test"})}};
  EXPECT_TRUE(scope.allows("https://fine.test/"));
  EXPECT_FALSE(scope.allows("https://blocked.test/x"));

  // The broken pattern does not stop the next entry from admitting http URLs.
  UrlScope broken{{scope_of({"https://(", "http://*"})}};
  EXPECT_TRUE(broken.allows("http://x.test/"));
  EXPECT_FALSE(broken.allows("https://x.test/"));
  // With no entries at all, nothing is admitted.
  EXPECT_FALSE(UrlScope{}.allows("https://x.test/"));
}

TEST(UrlScope, EntryForms) {
  EXPECT_TRUE(read_url_scope_entry(nlohmann::json("https://*")));
  EXPECT_TRUE(read_url_scope_entry({{"url", "https://*"}}));
  EXPECT_FALSE(read_url_scope_entry(nlohmann::json(5)));
  EXPECT_FALSE(read_url_scope_entry({{"path", "x"}}));
}

}  // namespace
}  // namespace orvel::http_plugin
