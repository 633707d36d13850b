/*
 * Runs the path commands through the harness with HOME set to a fixed folder, so that expected
 * paths do not depend on the machine. Tables of calls pair each body with the wanted ok flag and
 * value; errors are compared in the same way, since they also settle in value. HOME and the
 * current folder belong to the whole process, so whatever a test changes is put back before other
 * tests run.
 */
#include "shell/commands/path/path_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "shell/core/base_folder.h"
#include "tests/unit/commands/command_harness.h"

namespace orvel {
namespace {

using test::CommandHarness;

class PathCommands : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the part is created under the real HOME. The
  // expected /home/u paths therefore need HOME to be looked up when a command is called.
  PathCommands() {
    if (const char* home = std::getenv("HOME")) old_home_ = home;
    ::setenv("HOME", "/home/u", 1);
  }
  ~PathCommands() override {
    if (old_home_)
      ::setenv("HOME", old_home_->c_str(), 1);
    else
      ::unsetenv("HOME");
  }
  test::Settled path(std::string_view name, Json body) {
    return h.call(*part, name, std::move(body));
  }

  // Holds a copy, because the pointer from getenv may not survive setenv. No value means HOME was
  // unset, which is restored differently from an empty HOME.
  std::optional<std::string> old_home_;
  CommandHarness h;
  PluginPtr part = create_path_part();
};

TEST_F(PathCommands, ResolveDirectory) {
  const std::string all =
      "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23";
  const std::string prefix = "invalid args `directory` for command `resolve_directory`: ";
  struct Case {
    Json body;
    bool ok;
    std::string want;
  };
  // An absolute path replaces the folder, ".." is kept as written, and a null path counts as
  // absent. Codes 19, 22 and 23 are in the accepted list but have no folder here, so they give the
  // plain "unknown path"; 0 and 24 lie just outside the list and fail as arguments.
  const Case cases[] = {
      {{{"directory", 14}, {"path", "cache/x.json"}},
       true,
       "/home/u/Library/Application Support/com.vorn.ai/cache/x.json"},
      {{{"directory", 14}, {"path", "/etc/hosts"}}, true, "/etc/hosts"},
      {{{"directory", 14}, {"path", "../x"}},
       true,
       "/home/u/Library/Application Support/com.vorn.ai/../x"},
      {{{"directory", 21}}, true, "/home/u"},
      {{{"directory", 21}, {"path", nullptr}}, true, "/home/u"},
      {{{"directory", 19}}, false, "unknown path"},
      {{{"directory", 22}, {"path", "x"}}, false, "unknown path"},
      {{{"directory", 23}}, false, "unknown path"},
      {{{"directory", 0}}, false, prefix + "invalid value: 0, expected one of: " + all},
      {{{"directory", 24}}, false, prefix + "invalid value: 24, expected one of: " + all},
      {Json::object(), false, prefix + "command resolve_directory missing required key directory"},
  };
  for (const auto& c : cases) {
    auto r = path("resolve_directory", c.body);
    EXPECT_EQ(r.ok, c.ok) << c.body;
    EXPECT_EQ(r.value, c.want) << c.body;
  }
  // The test executable's folder is neither a build tree's top nor beside a Resources folder.
  EXPECT_EQ(resource_folder(), std::nullopt);
  EXPECT_EQ(path("resolve_directory", {{"directory", 11}, {"path", "a"}}).value, "unknown path");
}

TEST_F(PathCommands, TheOtherCommands) {
  struct Case {
    std::string_view command;
    Json body;
    bool ok;
    Json want;
  };
  // In the resolve case "/x" makes the current folder irrelevant, "y/.." cancels itself out and
  // "z" is added, giving "/x/z".
  const Case cases[] = {
      {"normalize", {{"path", "a/./b/../c/"}}, true, "a/c/"},
      {"join", {{"paths", {"a", "", "b"}}}, true, "a/b"},
      {"join", {{"paths", Json::array()}}, true, "."},
      {"resolve", {{"paths", {"/x", "y/..", "z"}}}, true, "/x/z"},
      {"dirname", {{"path", "/"}}, false, "path does not have a parent"},
      {"extname", {{"path", "/x/.hidden"}}, false, "path does not have an extension"},
      {"basename", {{"path", "/x/report.txt"}, {"ext", ".txt"}}, true, "report"},
      {"basename", {{"path", "/x/report.txt"}, {"ext", "report.txt"}}, true, ""},
      {"is_absolute", {{"path", "a"}}, true, false},
      {"join",
       {{"paths", {"a", 1}}},
       false,
       "invalid args `paths` for command `join`: invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) {
    auto r = path(c.command, c.body);
    EXPECT_EQ(r.ok, c.ok) << c.command << " " << c.body;
    EXPECT_EQ(r.value, c.want) << c.command << " " << c.body;
  }
}

// `resolve` starts from the current folder; when that is gone it fails with the system's text.
TEST_F(PathCommands, ResolveWithoutACurrentFolder) {
  namespace fs = std::filesystem;
  const fs::path before = fs::current_path();
  const fs::path gone = fs::temp_directory_path() / ("orvel-cwd-" + std::to_string(::getpid()));
  fs::create_directories(gone);
  // The folder must be entered before it is removed: the process then stands in a folder without a
  // name, and asking for the current path fails with error 2.
  fs::current_path(gone);
  fs::remove(gone);
  auto r = path("resolve", {{"paths", {"a"}}});
  // Restored before the checks, so that the process is back in a real folder whatever they find.
  fs::current_path(before);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.value, "failed to read current dir: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace orvel
