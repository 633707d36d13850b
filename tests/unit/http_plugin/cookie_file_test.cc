// The cookie file: created with its folders and mode 0600, replaced whole, and written in the
// background with only the newest pending text kept.
#include "shell/plugins/http/cookie_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>

namespace orvel::http_plugin {
namespace {

namespace fs = std::filesystem;

// Exercises reading, replacing and background saving of the cookie file against real folders and
// real system errors. Each test gets its own new folder under /tmp, removed afterwards, so
// directory entries can be counted to show that no temporary file was left. Error texts are
// compared whole, including the path and the system's error number. The background writer is
// driven by hand: its jobs go into a queue that the test runs when it chooses.
struct CookieFileTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/orvel-cookie-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir); }
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(CookieFileTest, CreatesFoldersAndAPrivateEmptyFile) {
  // Neither folder exists yet, so the call has to make both levels before it can make the file.
  fs::path folder = dir / "a" / "b";
  auto text = open_cookie_file(folder.string());
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, "");
  struct stat st {};
  ASSERT_EQ(stat((folder / ".cookies").c_str(), &st), 0);
  // The mask keeps the permission bits alone; st_mode also carries the file type.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
}

TEST_F(CookieFileTest, ReadsAnExistingFileAndFailsWhereNoFolderCanBe) {
  std::ofstream(dir / ".cookies") << "[]";
  EXPECT_EQ(*open_cookie_file(dir.string()), "[]");
  // A plain file used as a parent folder gives error 20 (ENOTDIR) when a folder is to be made
  // below it.
  std::ofstream(dir / "plain") << "x";
  auto blocked = open_cookie_file((dir / "plain" / "sub").string());
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error(),
            "cache folder " + (dir / "plain" / "sub").string() + ": Not a directory (os error 20)");
}

TEST_F(CookieFileTest, FailuresNameTheFile) {
  const fs::path file = dir / ".cookies";
  const std::string named = "cookie file " + file.string() + ": ";
  fs::create_directory(file);  // a folder in the file's place
  auto opened = open_cookie_file(dir.string());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), named + "Is a directory (os error 21)");
  auto replaced = replace_file(file.string(), "[]");
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error(), named + "Is a directory (os error 21)");
  // The failed replacement must leave the folder that stands in the file's place.
  EXPECT_TRUE(fs::is_directory(file));
  fs::remove(file);

  const fs::path elsewhere = dir / "missing" / ".cookies";
  EXPECT_EQ(replace_file(elsewhere.string(), "[]").error(),
            "cookie file " + elsewhere.string() + ": No such file or directory (os error 2)");
  // The folder was emptied just above, so a count of zero shows that neither failed replacement
  // left a temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);

  if (::geteuid() == 0) return;  // permissions do not bind the superuser
  std::ofstream(file) << "[]";
  fs::permissions(file, fs::perms::none);
  EXPECT_EQ(open_cookie_file(dir.string()).error(), named + "Permission denied (os error 13)");
  // Without write permission on the folder no entry can be created or renamed in it.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(replace_file(file.string(), "[]").error(), named + "Permission denied (os error 13)");
  // Gives write permission back, since TearDown has to remove the entries in this folder.
  fs::permissions(dir, fs::perms::owner_all);
}

TEST_F(CookieFileTest, ALinkInItsPlaceIsNeitherFollowedNorReplaced) {
  const fs::path file = dir / ".cookies";
  const fs::path target = dir / "target";
  const std::string refused =
      "cookie file " + file.string() + ": Too many levels of symbolic links (os error 40)";
  // The dangling round comes first because the second round creates the target, which then stays
  // in the folder.
  for (const bool dangling : {true, false}) {
    if (!dangling) std::ofstream(target) << "[\"theirs\"]";
    fs::create_symlink(target, file);
    testing::internal::CaptureStderr();
    auto opened = open_cookie_file(dir.string());
    const std::string warned = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened) << opened.error();
    // A link is not an error when opening: the call succeeds with empty text and a warning naming
    // the file. Replacing, in contrast, fails.
    EXPECT_EQ(*opened, "");  // not loaded
    EXPECT_NE(warned.find(file.string()), std::string::npos) << warned;
    auto replaced = replace_file(file.string(), "[1]");
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error(), refused);
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(fs::read_symlink(file), target);
    EXPECT_EQ(fs::exists(target), !dangling);  // never made through the link
    if (!dangling) {
      EXPECT_EQ(read(target), "[\"theirs\"]");
    }
    // Nothing else was left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()),
              dangling ? 1 : 2);
    fs::remove(file);
  }
}

TEST_F(CookieFileTest, ReplaceLeavesOnlyTheNewTextAndNoTemporaries) {
  fs::path file = dir / ".cookies";
  // The old text is longer than the new one, so an overwrite that did not shorten the file would
  // leave a visible tail.
  std::ofstream(file) << "old text that is longer";
  ASSERT_TRUE(replace_file(file.string(), "[1]"));
  EXPECT_EQ(read(file), "[1]");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  EXPECT_FALSE(replace_file((dir / "missing" / ".cookies").string(), "x"));
}

TEST_F(CookieFileTest, SaverKeepsOnlyTheNewestPendingText) {
  std::deque<std::function<void()>> jobs;
  // The job is stored and not run, which leaves the saver busy until the test calls it.
  auto saver = std::make_shared<CookieSaver>((dir / ".cookies").string(),
                                             [&](std::function<void()> j) { jobs.push_back(j); });
  saver->request("first");
  saver->request("second");
  saver->request("third");
  ASSERT_EQ(jobs.size(), 1u);  // one writer at a time
  // The first job is still waiting in the queue, so a wait of zero has to report that the saver is
  // not idle.
  EXPECT_FALSE(saver->wait_idle(0));
  // The job takes the text that is pending when it runs, so the one job made for "first" writes
  // "third".
  jobs.front()();
  jobs.pop_front();
  EXPECT_EQ(read(dir / ".cookies"), "third");
  EXPECT_TRUE(saver->wait_idle(0));
  // Once idle, the saver has to queue a new job; if it still counted itself as busy, this text
  // would never be written.
  saver->request("fourth");
  ASSERT_EQ(jobs.size(), 1u);
  jobs.front()();
  EXPECT_EQ(read(dir / ".cookies"), "fourth");
}

}  // namespace
}  // namespace orvel::http_plugin
