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

struct CookieFileTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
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
  fs::path folder = dir / "a" / "b";
  auto text = open_cookie_file(folder.string());
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, "");
  struct stat st {};
  ASSERT_EQ(stat((folder / ".cookies").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
}

TEST_F(CookieFileTest, ReadsAnExistingFileAndFailsWhereNoFolderCanBe) {
  std::ofstream(dir / ".cookies") << "[]";
  EXPECT_EQ(*open_cookie_file(dir.string()), "[]");
  std::ofstream(dir / "plain") << "x";
  auto blocked = open_cookie_file((dir / "plain" / "sub").string());
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error(), "Not a directory (os error 20)");
}

TEST_F(CookieFileTest, ReplaceLeavesOnlyTheNewTextAndNoTemporaries) {
  fs::path file = dir / ".cookies";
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
  auto saver = std::make_shared<CookieSaver>((dir / ".cookies").string(),
                                             [&](std::function<void()> j) { jobs.push_back(j); });
  saver->request("first");
  saver->request("second");
  saver->request("third");
  ASSERT_EQ(jobs.size(), 1u);  // one writer at a time
  EXPECT_FALSE(saver->wait_idle(0));
  jobs.front()();
  jobs.pop_front();
  EXPECT_EQ(read(dir / ".cookies"), "third");
  EXPECT_TRUE(saver->wait_idle(0));
  saver->request("fourth");
  ASSERT_EQ(jobs.size(), 1u);
  jobs.front()();
  EXPECT_EQ(read(dir / ".cookies"), "fourth");
}

}  // namespace
}  // namespace orvel::http_plugin
