/*
 * Checks the rules that decide whether a URL may be opened, then the open_url and
 * reveal_item_in_dir commands. The rule tests call the functions directly: JSON becomes an entry,
 * an entry is matched against a URL and an optional application, and lists of allowing and denying
 * entries give the verdict. The command tests run the plugin under the program's own access tables
 * and compare the answers with the targets that the headless platform recorded, so a refused
 * target must leave no record.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "shell/plugins/opener/url_rules.h"
#include "shell/plugins/plugins.h"
#include "tests/unit/plugins/plugin_fixture.h"

namespace orvel {
namespace {

using opener::UrlEntry;

UrlEntry entry(const Json& json) {
  auto e = opener::read_url_entry(json);
  EXPECT_TRUE(e) << json.dump();
  return std::move(e).value();
}

TEST(OpenerUrlRules, EntriesAgainstUrlAndApplication) {
  struct Case {
    Json entry;
    const char* url;
    std::optional<std::string> with;
    bool matches;
  };
  const Case cases[] = {
      {{{"url", "https://*"}}, "https://x.test/a/b?c#d", std::nullopt, true},
      {{{"url", "https://*"}}, "HTTPS://x.test/", std::nullopt, false},   // case-sensitive
      {{{"url", "https://*"}}, "https://x.test/", "Safari", false},       // no app: only without
      {{{"url", "https://*"}}, " https://x.test/", std::nullopt, false},  // the whole URL
      {{{"url", "mailto:*"}}, "mailto:a@b.c", std::nullopt, true},
      {{{"url", "https://x.test/*/y"}}, "https://x.test/a/b/y", std::nullopt, true},
      {{{"url", "https://*"}, {"app", true}}, "https://x", "Safari", true},
      {{{"url", "https://*"}, {"app", true}}, "https://x", std::nullopt, true},
      {{{"url", "https://*"}, {"app", false}}, "https://x", std::nullopt, false},
      {{{"url", "https://*"}, {"app", false}}, "https://x", "Safari", false},
      {{{"url", "https://*"}, {"app", "Safari"}}, "https://x", "Safari", true},
      {{{"url", "https://*"}, {"app", "Safari"}}, "https://x", "safari", false},
      {{{"url", "https://*"}, {"app", "Safari"}}, "https://x", std::nullopt, false},
      {{{"url", "https://*"}, {"app", nullptr}}, "https://x", std::nullopt, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(opener::entry_matches(entry(c.entry), c.url, c.with), c.matches)
        << c.entry.dump() << " " << c.url << " " << c.with.value_or("(none)");
  }
  // An entry must be an object with a url, and app may not be a number; these fail on reading
  // instead of becoming entries that match nothing.
  EXPECT_FALSE(opener::read_url_entry(Json{{"app", true}}));
  EXPECT_FALSE(opener::read_url_entry(Json("https://*")));
  EXPECT_FALSE(opener::read_url_entry(Json{{"url", "https://*"}, {"app", 1}}));
}

TEST(OpenerUrlRules, DenyWinsAndTexts) {
  const UrlEntry any = entry({{"url", "*"}});
  const UrlEntry https = entry({{"url", "https://*"}});
  const UrlEntry evil = entry({{"url", "https://evil.test/*"}});
  // Allowing takes a match in the first list and none in the second, so two empty lists refuse,
  // and an entry present in both refuses as well.
  EXPECT_TRUE(opener::url_allowed({&https}, {}, "https://ok.test/", std::nullopt));
  EXPECT_FALSE(opener::url_allowed({&https}, {&evil}, "https://evil.test/x", std::nullopt));
  EXPECT_FALSE(opener::url_allowed({}, {}, "https://ok.test/", std::nullopt));
  EXPECT_FALSE(opener::url_allowed({&any}, {&any}, "x", std::nullopt));
  EXPECT_EQ(opener::not_allowed_text("ftp://x", std::nullopt), "Not allowed to open url ftp://x");
  EXPECT_EQ(opener::not_allowed_text("https://x", std::string("Safari")),
            "Not allowed to open url https://x with Safari");
}

class Opener : public test::PluginTest {
 public:
  void SetUp() override { use(create_opener_plugin(true)); }
};

// The program's grant covers lower-case http, https, mailto and tel URLs without an application;
// naming Safari turns even an https URL into a refusal.
TEST_F(Opener, OpensExactlyTheProgramsUrls) {
  struct Case {
    Json args;
    std::optional<std::string> refusal;
  };
  const Case cases[] = {
      {{{"url", "https://localhost/a?b"}}, std::nullopt},
      {{{"url", "http://x.test"}}, std::nullopt},
      {{{"url", "mailto:a@b.c"}}, std::nullopt},
      {{{"url", "tel:123"}}, std::nullopt},
      {{{"url", "HTTPS://x.test/"}}, "Not allowed to open url HTTPS://x.test/"},
      {{{"url", "ftp://x.test/"}}, "Not allowed to open url ftp://x.test/"},
      {{{"url", "/etc/passwd"}}, "Not allowed to open url /etc/passwd"},
      {{{"url", "https://x.test/"}, {"with", "Safari"}},
       "Not allowed to open url https://x.test/ with Safari"},
  };
  for (const auto& c : cases) {
    auto got = call("open_url", c.args);
    EXPECT_EQ(got.ok, !c.refusal) << c.args.dump();
    EXPECT_EQ(got.value, c.refusal ? Json(*c.refusal) : Json(nullptr)) << c.args.dump();
  }
  EXPECT_EQ(platform_.opened(), (std::vector<std::string>{"https://localhost/a?b", "http://x.test",
                                                          "mailto:a@b.c", "tel:123"}));
  EXPECT_TRUE(platform_.opened_with().empty());
  platform_.fail_open_with("No such file or directory (os error 2)");
  EXPECT_EQ(call("open_url", {{"url", "https://x.test/"}}).value,
            "No such file or directory (os error 2)");
}

TEST_F(Opener, TargetsHoldingANulByteAreRefusedWhole) {
  // The NUL is appended as a character because a plain literal would end there when turned into a
  // string. Cut at that byte, the target would be a different one that exists in its own right:
  // the URL without -evil, and further down the folder /tmp.
  const std::string url = std::string("https://x.test/a") + '\0' + "-evil";
  auto opened = call("open_url", {{"url", url}});
  EXPECT_FALSE(opened.ok);
  EXPECT_EQ(opened.value, "Invalid argument (os error 22)");
  auto revealed = call("reveal_item_in_dir", {{"path", std::string("/tmp") + '\0' + "/x"}});
  EXPECT_FALSE(revealed.ok);
  EXPECT_EQ(revealed.value, "file name contained an unexpected NUL byte");
  EXPECT_TRUE(platform_.opened().empty());
  EXPECT_TRUE(platform_.revealed().empty());
}

TEST_F(Opener, OpensUrlsWithoutTheMainThread) {
  // Nothing turns the main loop before the answer is seen, so the work must need nothing of it.
  // The later answer() finds the result already there and returns at once.
  start("open_url", {{"url", "https://x.test/a"}});
  ASSERT_TRUE(answered_without_main_loop());
  EXPECT_EQ(answer()->value, Json(nullptr));
  EXPECT_EQ(platform_.opened(), std::vector<std::string>{"https://x.test/a"});
}

TEST_F(Opener, RevealsTheCanonicalPathOrGivesTheSystemsError) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("orvel-reveal-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "real");
  std::filesystem::create_symlink(dir / "real", dir / "link");
  // The path goes through the link, back up and through the link again; resolving links and dots
  // leaves the folder "real", which is what must be revealed.
  EXPECT_EQ(call("reveal_item_in_dir", {{"path", (dir / "link/../link").string()}}).value,
            Json(nullptr));
  auto missing = call("reveal_item_in_dir", {{"path", (dir / "gone").string()}});
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.value, "No such file or directory (os error 2)");
  EXPECT_EQ(call("reveal_item_in_dir", {{"path", ""}}).value,
            "No such file or directory (os error 2)");
  // One record for three calls: the missing and the empty path were answered with an error and
  // never recorded.
  EXPECT_EQ(platform_.revealed(), std::vector<std::string>{(dir / "real").string()});
  platform_.fail_open_with("Permission denied (os error 13)");
  EXPECT_EQ(call("reveal_item_in_dir", {{"path", dir.string()}}).value,
            "Permission denied (os error 13)");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orvel
