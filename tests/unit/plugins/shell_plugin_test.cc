/*
 * Checks the pattern that open targets must match, the table of named programs, and the open
 * command that uses both. A call's path is tested against the pattern from the plugin's settings,
 * gets ./ in front if it starts with a dash, and goes to the platform alone or with the command
 * words of the program named in the call. The platform records these two kinds in separate lists,
 * which the tests compare. Argument errors, refusals by the pattern and failed starts each have
 * their own wording.
 */
#include <gtest/gtest.h>

#include "shell/plugins/plugins.h"
#include "shell/plugins/shell/open_validator.h"
#include "shell/plugins/shell/programs.h"
#include "tests/unit/plugins/plugin_fixture.h"

namespace orvel {
namespace {

using shell_plugin::OpenValidator;

TEST(OpenValidator, TheProgramsPatternLetsEveryTextThrough) {
  // The star after ^ repeats an anchor, which the validator has to accept. It may apply zero
  // times, leaving only $, and that is found at the end of every text, so the empty one and those
  // with line breaks match too. pattern() gives back the text as written.
  auto validator = OpenValidator::compile("^*$");
  ASSERT_TRUE(validator) << validator.error();
  EXPECT_EQ((*validator)->pattern(), "^*$");
  for (const char* text : {"", "https://x.test/", "/tmp/a b", "-rf", "a\nb\n", "剪映", "\n"}) {
    EXPECT_TRUE((*validator)->matches(text)) << text;
  }
}

TEST(OpenValidator, DefaultPatternAndSettings) {
  auto validator = OpenValidator::compile(std::string(shell_plugin::kDefaultOpenPattern));
  ASSERT_TRUE(validator);
  const std::pair<const char*, bool> cases[] = {
      {"https://x.test/", true}, {"http://剪映.test", true}, {"mailto:a@b.c", true},
      {"tel:123", true},         {"ftp://x.test/", false},   {"/tmp/a", false},
      {"https://", false},       {"mailto:", false},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ((*validator)->matches(text), ok) << text;

  // The setting comes as a pointer, null when it is absent. Absent, true and a value of another
  // type such as 5 give the default, false gives no pattern at all, and a string is placed between
  // ^ and $, which turns "*" into "^*$".
  const Json t = true, f = false, star = "*", other = 5;
  EXPECT_EQ(shell_plugin::open_pattern(nullptr), std::string(shell_plugin::kDefaultOpenPattern));
  EXPECT_EQ(shell_plugin::open_pattern(&t), std::string(shell_plugin::kDefaultOpenPattern));
  EXPECT_EQ(shell_plugin::open_pattern(&f), std::nullopt);
  EXPECT_EQ(shell_plugin::open_pattern(&star), "^*$");
  EXPECT_EQ(shell_plugin::open_pattern(&other), std::string(shell_plugin::kDefaultOpenPattern));

  auto bad = OpenValidator::compile("^($");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().find("missing closing parenthesis"), std::string::npos) << bad.error();
}

// An anchor is grouped only when a quantifier follows it directly. It stays as it is when escaped
// or inside brackets, and a ] does not always end those: placed first, or after a backslash, it is
// a member, so the ^* behind it still lies inside.
TEST(OpenValidator, QuantifiedAnchorsGetGroupsOfTheirOwn) {
  const std::pair<const char*, const char*> cases[] = {
      {"^*$", "(?:^)*$"},       {"a$?", "a(?:$)?"}, {"^+x", "(?:^)+x"},
      {"^{0,2}", "(?:^){0,2}"}, {"\\^*", "\\^*"},   {"[^*]", "[^*]"},
      {"[]^*]x", "[]^*]x"},     {"^a*$", "^a*$"},   {"[\\]^*]", "[\\]^*]"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(shell_plugin::group_quantified_anchors(in), out);
}

// Names are compared whole and without regard to case, and two may lead to one program: "chrome"
// and "Google Chrome" both run google-chrome. An empty command marks a known name with nothing to
// run, such as Safari.
TEST(Programs, WithTableInAnyCase) {
  const std::tuple<const char*, const char*, std::vector<std::string>> cases[] = {
      {"open", "open", {}},
      {"START", "start", {}},
      {"xdg-open", "xdg-open", {"xdg-open"}},
      {"Gio", "gio", {"gio", "open"}},
      {"gnome-open", "gnome-open", {"gnome-open"}},
      {"\u212Ade-open", "kde-open", {"kde-open"}},  // the Kelvin sign lowers to "k"
      {"wslview", "wslview", {"wslview"}},
      {"FireFox", "Firefox", {"firefox"}},
      {"chrome", "Google Chrome", {"google-chrome"}},
      {"Google Chrome", "Google Chrome", {"google-chrome"}},
      {"chromium", "Chromium", {"chromium"}},
      {"SAFARI", "Safari", {}},
  };
  for (const auto& [name, app, command] : cases) {
    auto program = shell_plugin::find_program(name);
    ASSERT_TRUE(program.has_value()) << name;
    EXPECT_EQ(program->app_name, app);
    EXPECT_EQ(program->command, command);
  }
  for (const char* name : {"", "googlechrome", "edge", "xdg-open ", "firefox.exe"}) {
    EXPECT_FALSE(shell_plugin::find_program(name).has_value()) << name;
  }
  EXPECT_EQ(shell_plugin::program_for_app("Firefox").command, std::vector<std::string>{"firefox"});
  EXPECT_TRUE(shell_plugin::program_for_app("Preview").command.empty());
}

TEST(Programs, TargetsNeverReadAsOptions) {
  // Programs commonly read a word with a leading dash as an option; ./ in front makes it a path. A
  // dash later in the text changes nothing.
  EXPECT_EQ(shell_plugin::target_argument("-rf"), "./-rf");
  EXPECT_EQ(shell_plugin::target_argument("--help"), "./--help");
  EXPECT_EQ(shell_plugin::target_argument("https://x.test/-a"), "https://x.test/-a");
  EXPECT_EQ(shell_plugin::target_argument(""), "");
}

class ShellOpen : public test::PluginTest {
 protected:
  void SetUp() override { use(create_shell_plugin(), {{"shell", Json{{"open", "*"}}}}); }
};

const char* const kIoPrefix = "Scoped shell IO error: ";

TEST_F(ShellOpen, StartsTheOpenerWithTheTargetAsGiven) {
  for (const char* path : {"", "https://localhost/x?q=1", "/tmp/a b.txt", "剪映"}) {
    auto got = call("open", {{"path", path}});
    EXPECT_TRUE(got.ok) << got.value;
    EXPECT_EQ(got.value, Json(nullptr));
  }
  EXPECT_EQ(call("open", {{"path", "-rf"}}).value, Json(nullptr));
  EXPECT_EQ(platform_.opened(), (std::vector<std::string>{"", "https://localhost/x?q=1",
                                                          "/tmp/a b.txt", "剪映", "./-rf"}));
}

TEST_F(ShellOpen, WithNamesAProgramOfTheTable) {
  EXPECT_TRUE(call("open", {{"path", "https://x.test/"}, {"with", "GIO"}}).ok);
  EXPECT_TRUE(call("open", {{"path", "-a"}, {"with", "firefox"}}).ok);
  using Opened = std::vector<std::pair<std::string, std::vector<std::string>>>;
  EXPECT_EQ(platform_.opened_with(),
            (Opened{{"https://x.test/", {"gio", "open"}}, {"./-a", {"firefox"}}}));
  // These names are in the table with an empty command, so they pass the argument check and then
  // fail like a program that is not installed. "Edge" below is not in the table and is an argument
  // error.
  for (const char* name : {"Safari", "open", "start"}) {
    auto missing = call("open", {{"path", "https://x.test/"}, {"with", name}});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.value, std::string(kIoPrefix) + "No such file or directory (os error 2)");
  }
  auto unknown = call("open", {{"path", "https://x.test/"}, {"with", "Edge"}});
  EXPECT_EQ(unknown.value, "invalid args `with` for command `open`: unknown program Edge");
  EXPECT_EQ(platform_.opened_with().size(), 2u);
  EXPECT_TRUE(platform_.opened().empty());
}

TEST_F(ShellOpen, StartFailuresAndArgumentErrors) {
  platform_.fail_open_with("No such file or directory (os error 2)");
  EXPECT_EQ(call("open", {{"path", "/x"}}).value,
            std::string(kIoPrefix) + "No such file or directory (os error 2)");
  // The platform is still set to fail, yet the argument error is what comes back, without the IO
  // prefix.
  EXPECT_EQ(call("open", Json::object()).value,
            "invalid args `path` for command `open`: command open missing required key path");
  EXPECT_EQ(call("open", {{"path", 1}}).value,
            "invalid args `path` for command `open`: invalid type: integer `1`, expected a string");
}

TEST_F(ShellOpen, ATargetHoldingANulByteIsRefusedWhole) {
  // Passed on, the target would end at the NUL: "abc" would be opened.
  const std::string cut = std::string("abc") + '\0' + "-evil";
  // Cut at its NUL, the last of these would be an empty target, which open accepts, so the byte
  // itself must cause the refusal.
  for (const Json& args : {Json{{"path", cut}}, Json{{"path", cut}, {"with", "firefox"}},
                           Json{{"path", std::string(1, '\0')}}}) {
    auto got = call("open", args);
    EXPECT_FALSE(got.ok) << args.dump();
    EXPECT_EQ(got.value, std::string(kIoPrefix) + "Invalid argument (os error 22)");
  }
  EXPECT_TRUE(platform_.opened().empty());
  EXPECT_TRUE(platform_.opened_with().empty());
}

TEST_F(ShellOpen, StartsAndAnswersWithoutTheMainThread) {
  start("open", {{"path", "https://x.test/a"}});
  ASSERT_TRUE(answered_without_main_loop());
  EXPECT_EQ(answer()->value, Json(nullptr));
  start("open", {{"path", "https://x.test/b"}, {"with", "chromium"}});
  ASSERT_TRUE(answered_without_main_loop());
  EXPECT_EQ(platform_.opened(), std::vector<std::string>{"https://x.test/a"});
  using Opened = std::vector<std::pair<std::string, std::vector<std::string>>>;
  EXPECT_EQ(platform_.opened_with(), (Opened{{"https://x.test/b", {"chromium"}}}));
}

TEST(ShellOpenSettings, NoValidatorOrTheDefaultPattern) {
  struct Case {
    PluginSettings settings;
    const char* path;
    std::string refusal;
  };
  const std::string prefix =
      "Scoped command argument at position 0 was found, but failed regex validation ";
  // The first row switches the pattern off, and its refusal shows orvel^ in that place. Without
  // settings the default refuses ftp. In the third row the setting is anchored on both sides
  // before use, as its refusal text shows.
  const Case cases[] = {
      {{{"shell", Json{{"open", false}}}}, "https://x.test/", prefix + "orvel^"},
      {{}, "ftp://x.test/", prefix + std::string(shell_plugin::kDefaultOpenPattern)},
      {{{"shell", Json{{"open", "https://.*"}}}}, "http://x", prefix + "^https://.*$"},
  };
  for (const auto& c : cases) {
    // Each row needs a shell with its own settings, so the fixture is made by hand. TestBody is
    // pure virtual in gtest and has to be defined, though it is not called here.
    struct Run : test::PluginTest {
      void TestBody() override {}
    } run;
    run.use(create_shell_plugin(), c.settings);
    auto got = run.call("open", {{"path", c.path}});
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.value, c.refusal);
    EXPECT_TRUE(run.platform_.opened().empty());
  }
}

}  // namespace
}  // namespace orvel

namespace orvel {
namespace {

TEST(ShellOpenSettingsDeathTest, APatternThatDoesNotCompileStopsTheStart) {
  // In this style the child process runs the test binary anew up to the statement instead of only
  // forking, which matters when other threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The setting "(" becomes ^($, which leaves a group open. Building the shell must then end the
  // child with code 101. The expected text is itself a regex, matched against what the child wrote
  // to stderr, hence the backslashes.
  EXPECT_EXIT(
      {
        struct Run : test::PluginTest {
          void TestBody() override {}
        } run;
        run.use(create_shell_plugin(), {{"shell", Json{{"open", "("}}}});
      },
      ::testing::ExitedWithCode(101), "invalid regex \\^\\(\\$: missing closing parenthesis");
}

}  // namespace
}  // namespace orvel
