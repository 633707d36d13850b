// Origin classification and the asset scheme.
#include <gtest/gtest.h>

#include "shell/bridge/asset_scheme.h"
#include "shell/bridge/origin.h"
#include "tests/unit/bridge/bridge_fixture.h"

namespace orvel::test {
namespace {

// Each URL goes through two classifiers, one built with a front URL and one without, so a row
// shows both what the front adds and what is local regardless.
TEST(OriginTest, LocalAndRemote) {
  const bridge::OriginClassifier front(Url::parse("https://front.test/tool/index.html").value());
  const bridge::OriginClassifier none(std::nullopt);
  struct C {
    const char* url;
    bool local_front;
    bool local_none;
  };
  const C cases[] = {
      {"https://front.test", true, false},
      {"https://front.test:443/other/path?q", true, false},
      {"https://user:pw@FRONT.test/", true, false},
      {"https://front.test:8443", false, false},
      {"http://front.test", false, false},
      {"https://other.test", false, false},
      {"https://sub.front.test", false, false},
      {"orvel://localhost", true, true},
      {"orvel://localhost/a/b?c", true, true},
      {"orvel://localhost:9/x", true, true},
      {"orvel://other", false, false},
      {"ipc://localhost", false, false},
      {"data:text/html,x", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const Url url = Url::parse(c.url).value();
    const CallerOrigin a = front.classify(url);
    EXPECT_EQ(a.is_local(), c.local_front);
    if (!a.is_local()) {
      EXPECT_EQ(a.url, url.href());
    }
    EXPECT_EQ(none.classify(url).is_local(), c.local_none);
  }
}

TEST(AssetTest, PathAndOrigin) {
  using bridge::asset_path;
  EXPECT_EQ(asset_path("orvel://localhost/"), "index.html");
  EXPECT_EQ(asset_path("orvel://localhost"), "index.html");
  // The query and fragment are cut, the trailing slash is dropped and the rest is percent-decoded,
  // so "a/b%20c/" ends as "a/b c".
  EXPECT_EQ(asset_path("orvel://localhost/a/b%20c/?q=1#f"), "a/b c");
  EXPECT_EQ(asset_path("orvel://localhost/app.js"), "app.js");
  // Just one leading slash is removed.
  EXPECT_EQ(asset_path("orvel://localhost//x"), "/x");
  // The host has to match in full: a bare prefix test would take "localhostx" for localhost. A
  // foreign host falls back to the index page.
  EXPECT_EQ(asset_path("orvel://localhostx/app.js"), "index.html");
  EXPECT_EQ(asset_path("orvel://other/app.js"), "index.html");
  // A lone FF byte is not valid UTF-8, so it becomes U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(asset_path("orvel://localhost/%FF"), "\xEF\xBF\xBD");

  using bridge::page_origin;
  EXPECT_EQ(page_origin("https://front.test/tool/index.html"), "https://front.test");
  EXPECT_EQ(page_origin("https://front.test:8443/tool/"), "https://front.test:8443");
  EXPECT_EQ(page_origin("https://front.test:443/"), "https://front.test");
  // A data URL has an opaque origin, written "null"; text that is no URL at all gives the same.
  EXPECT_EQ(page_origin("data:text/html,hi"), "null");
  EXPECT_EQ(page_origin(""), "null");
}

TEST_F(BridgeTest, AssetSchemeAnswersNotFound) {
  for (const char* method : {"GET", "POST", "OPTIONS"}) {
    auto r = platform_.inject_scheme_request(view_, method, "orvel://localhost/");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status(), 500);
    EXPECT_EQ(r->response_text(), "asset not found: index.html");
    EXPECT_EQ(r->response_header("Content-Type"), "text/plain");
    EXPECT_EQ(r->response_header("Access-Control-Allow-Origin"), kFront);
  }
  auto r = platform_.inject_scheme_request(view_, "GET", "orvel://localhost/js/app.js?v=2");
  // The query is gone before the lookup, so "?v=2" does not show up in the text.
  EXPECT_EQ(r->response_text(), "asset not found: js/app.js");
}

TEST_F(BridgeTest, BothSchemesAreRegisteredSecure) {
  const auto& schemes = platform_.schemes();
  // The find compares the whole pair, so a scheme registered with false would not match.
  EXPECT_NE(std::find(schemes.begin(), schemes.end(), std::make_pair(std::string("ipc"), true)),
            schemes.end());
  EXPECT_NE(std::find(schemes.begin(), schemes.end(), std::make_pair(std::string("orvel"), true)),
            schemes.end());
}

}  // namespace
}  // namespace orvel::test
