/*
 * Checks how numbered base folders turn into paths, how they map to and from "$" variables, and
 * how they are read from JSON arguments. The path tests steer the result through HOME and TMPDIR,
 * which a guard sets and later puts back, since the environment is shared by the whole process.
 * The resource folder test builds real directories instead, because its answer depends on what is
 * on disk. The remaining tests work on values alone.
 */
#include "shell/core/base_folder.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace orvel {
namespace {

namespace fs = std::filesystem;

// Sets (or unsets) an environment variable for one test and puts it back afterwards.
class EnvGuard {
 public:
  // A null value unsets the variable, which is a different case from setting it to an empty
  // string.
  EnvGuard(const char* name, const char* value) : name_(name) {
    // The old value is copied because the pointer from getenv may stop being valid once the
    // variable changes.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  // A variable that was not set before is unset again, not left empty. Guards on the same name
  // unwind in reverse order, so the outermost one restores the original value.
  ~EnvGuard() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name has to outlive the guard; the string literals used here
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

AppContext vorn() {
  AppContext c;
  c.settings.identifier = "com.vorn.ai";
  return c;
}

// Folds a failure into the text, so one table can list paths and errors side by side.
std::string resolved(BaseFolder f) {
  auto r = resolve_base_folder(f, vorn());
  return r ? *r : "error: " + r.error();
}

TEST(BaseFolder, EveryNumberWithAChosenHomeAndTemp) {
  EnvGuard home("HOME", "/home/u");
  EnvGuard tmp("TMPDIR", "/var/tmp/u/");
  // The App folders are the general ones with the identifier appended, as in Caches and
  // Caches/com.vorn.ai, while AppLog sits under Library/Logs. Temp comes back exactly as TMPDIR
  // has it, with its trailing slash.
  const std::pair<BaseFolder, std::string> cases[] = {
      {BaseFolder::Audio, "/home/u/Music"},
      {BaseFolder::Cache, "/home/u/Library/Caches"},
      {BaseFolder::Config, "/home/u/Library/Application Support"},
      {BaseFolder::Data, "/home/u/Library/Application Support"},
      {BaseFolder::LocalData, "/home/u/Library/Application Support"},
      {BaseFolder::Document, "/home/u/Documents"},
      {BaseFolder::Download, "/home/u/Downloads"},
      {BaseFolder::Picture, "/home/u/Pictures"},
      {BaseFolder::Public, "/home/u/Public"},
      {BaseFolder::Video, "/home/u/Movies"},
      {BaseFolder::Temp, "/var/tmp/u/"},
      {BaseFolder::AppConfig, "/home/u/Library/Application Support/com.vorn.ai"},
      {BaseFolder::AppData, "/home/u/Library/Application Support/com.vorn.ai"},
      {BaseFolder::AppLocalData, "/home/u/Library/Application Support/com.vorn.ai"},
      {BaseFolder::AppCache, "/home/u/Library/Caches/com.vorn.ai"},
      {BaseFolder::AppLog, "/home/u/Library/Logs/com.vorn.ai"},
      {BaseFolder::Desktop, "/home/u/Desktop"},
      {BaseFolder::Executable, "error: unknown path"},
      {BaseFolder::Font, "/home/u/Library/Fonts"},
      {BaseFolder::Home, "/home/u"},
      {BaseFolder::Runtime, "error: unknown path"},
      {BaseFolder::Template, "error: unknown path"},
  };
  for (const auto& [folder, want] : cases)
    EXPECT_EQ(resolved(folder), want) << static_cast<int>(folder);
}

TEST(BaseFolder, HomeFallsBackToThePasswordDatabaseAndTempToTmp) {
  EnvGuard home("HOME", nullptr);
  EnvGuard tmp("TMPDIR", nullptr);
  passwd* pw = ::getpwuid(::getuid());
  ASSERT_NE(pw, nullptr);
  // With HOME unset, the home directory comes from the password entry of the current user.
  EXPECT_EQ(resolved(BaseFolder::Home), pw->pw_dir);
  EXPECT_EQ(resolved(BaseFolder::Cache), std::string(pw->pw_dir) + "/Library/Caches");
  EXPECT_EQ(resolved(BaseFolder::Temp), "/tmp");
  // These guards nest inside the first two, covering the second case: an empty variable counts as
  // unset, so the fallbacks apply again and no path starts from an empty home.
  EnvGuard empty_home("HOME", "");
  EnvGuard empty_tmp("TMPDIR", "");
  EXPECT_EQ(resolved(BaseFolder::Home), pw->pw_dir);
  EXPECT_EQ(resolved(BaseFolder::Temp), "/tmp");
}

TEST(BaseFolder, VariablesAreExactAndCaseSensitive) {
  EXPECT_EQ(base_folder_variable(BaseFolder::AppData), "$APPDATA");
  EXPECT_EQ(base_folder_variable(BaseFolder::Executable), "$EXE");
  EXPECT_EQ(base_folder_variable(BaseFolder::Template), "$TEMPLATE");
  // Going there and back for each number would expose two folders sharing a variable, as the way
  // back could return only one of them.
  for (int n = kFirstBaseFolder; n <= kLastBaseFolder; ++n) {
    auto f = static_cast<BaseFolder>(n);
    EXPECT_EQ(base_folder_from_variable(base_folder_variable(f)), f);
  }
  EXPECT_EQ(base_folder_from_variable("$appdata"), std::nullopt);
  EXPECT_EQ(base_folder_from_variable("$LOG"), std::nullopt);
  EXPECT_EQ(base_folder_from_variable("APPDATA"), std::nullopt);
}

TEST(BaseFolder, ArgumentReaderTakesOneToTwentyThree) {
  const std::string all =
      "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23";
  EXPECT_EQ(ArgTraits<BaseFolder>::from(Json(14)).value(), BaseFolder::AppData);
  EXPECT_EQ(ArgTraits<BaseFolder>::from(Json(1)).value(), BaseFolder::Audio);
  EXPECT_EQ(ArgTraits<BaseFolder>::from(Json(23)).value(), BaseFolder::Template);
  // 0 and 24 are the nearest values outside the range on either side. The text lists the accepted
  // numbers, whereas a value of the wrong type gets a different message.
  EXPECT_EQ(ArgTraits<BaseFolder>::from(Json(0)).error(),
            "invalid value: 0, expected one of: " + all);
  EXPECT_EQ(ArgTraits<BaseFolder>::from(Json(24)).error(),
            "invalid value: 24, expected one of: " + all);
  EXPECT_EQ(ArgTraits<BaseFolder>::from(Json("x")).error(),
            "invalid type: string \"x\", expected u16");
}

TEST(BaseFolder, ResourceFolderOfAnExecutable) {
  // The process id keeps parallel runs apart, and the removal that follows clears what an aborted
  // run with the same id may have left.
  const fs::path root = fs::temp_directory_path() / ("orvel-res-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "App/MacOS");
  fs::create_directories(root / "App/Resources");
  fs::create_directories(root / "bare/bin");
  fs::create_directories(root / "tree");
  std::ofstream(root / "App/MacOS/prog") << "x";
  std::ofstream(root / "bare/bin/prog") << "x";
  std::ofstream(root / "tree/prog") << "x";
  // This file next to the program marks a build tree, where the program's own folder is the
  // answer.
  std::ofstream(root / "tree/CMakeCache.txt") << "x";
  fs::create_directory_symlink(root / "App", root / "link");
  // The temporary directory may itself be reached through a symbolic link. As a link on the way
  // makes the lookup fail, the expected matches need the path with its links resolved.
  const std::string base = fs::canonical(root).string();

  EXPECT_EQ(resource_folder_for(base + "/App/MacOS/prog"), base + "/App/Resources");
  EXPECT_EQ(resource_folder_for(base + "/bare/bin/prog"), std::nullopt);    // no ../Resources
  EXPECT_EQ(resource_folder_for(base + "/tree/prog"), base + "/tree");      // a build tree
  EXPECT_EQ(resource_folder_for(base + "/link/MacOS/prog"), std::nullopt);  // a link on the way
  EXPECT_EQ(resource_folder_for("relative/prog"), std::nullopt);
  fs::remove_all(root);
}

TEST(BaseFolder, PushPathJoinsOrReplaces) {
  EXPECT_EQ(push_path("/a", "b/c"), "/a/b/c");
  EXPECT_EQ(push_path("/a/", "b"), "/a/b");
  // An absolute second part replaces the first altogether.
  EXPECT_EQ(push_path("/a", "/etc/hosts"), "/etc/hosts");
  // An empty part still adds the separator, and ".." is kept as written rather than folded away.
  EXPECT_EQ(push_path("/a", ""), "/a/");
  EXPECT_EQ(push_path("/a", "../b"), "/a/../b");
}

}  // namespace
}  // namespace orvel
