// Copying, removing trees and creating folders on a temporary tree.
#include "shell/plugins/fs/file_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/plugins/fs/os_error.h"
#include "tests/unit/support/failing_disk.h"

namespace orvel::fs {
namespace {

namespace stdfs = std::filesystem;

// Each test gets a fresh folder, so files left by one test never reach the next. The helpers take
// paths relative to that folder, while the functions under test are given whole paths.
class FileCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (stdfs::temp_directory_path() / "fs-copy-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer, and the
    // string holds the real path only after this call.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
  }
  void TearDown() override { stdfs::remove_all(root_); }
  // The name is appended to the root as plain text, so it must start with a slash: "src" would
  // land beside the folder, not in it. The temporary stream closes at the end of the statement, so
  // the bytes are in the file before the next call.
  void write(const std::string& rel, const std::string& content) {
    std::ofstream(root_ + rel, std::ios::binary) << content;
  }
  std::string read(const std::string& rel) {
    std::ifstream in(root_ + rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  unsigned mode(const std::string& rel) {
    struct stat st;
    EXPECT_EQ(::stat((root_ + rel).c_str(), &st), 0);
    // The mask drops the file-type bits and keeps the permissions with setuid, setgid and sticky.
    return st.st_mode & 07777;
  }
  std::string root_;
};

TEST_F(FileCopyTest, CopiesContentsPermissionsAndAttributes) {
  const std::string big(3 << 20, 'q');
  write("/src", big);
  ::chmod((root_ + "/src").c_str(), 0640);
  // Some file systems refuse user attributes. The attribute check below is then left out, and the
  // rest of the test still counts.
  const bool xattrs = ::setxattr((root_ + "/src").c_str(), "user.test", "v", 1, 0) == 0;
  write("/dst", "old and longer than the source would be if it were short");
  ASSERT_TRUE(copy_regular_file(root_ + "/src", root_ + "/dst"));
  EXPECT_EQ(read("/dst"), big);
  EXPECT_EQ(mode("/dst"), 0640u);
  if (xattrs) {
    char value[8] = {};
    // getxattr returns the length of the value, here the single byte 'v'.
    EXPECT_EQ(::getxattr((root_ + "/dst").c_str(), "user.test", value, sizeof value), 1);
    EXPECT_EQ(value[0], 'v');
  }
}

TEST_F(FileCopyTest, ACopyOntoItselfKeepsTheFile) {
  write("/same", "keep me");
  // Truncating the destination before reading the source would empty the file here, since both are
  // the same one.
  ASSERT_TRUE(copy_regular_file(root_ + "/same", root_ + "/same"));
  EXPECT_EQ(read("/same"), "keep me");
}

TEST_F(FileCopyTest, SourcesThatAreNoRegularFileFail) {
  stdfs::create_directory(root_ + "/dir");
  auto r = copy_regular_file(root_ + "/dir", root_ + "/out");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kNotRegularFileText);
  // The refusal must come before the destination is created.
  EXPECT_FALSE(stdfs::exists(root_ + "/out"));
  auto missing = copy_regular_file(root_ + "/none", root_ + "/out");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  // The checked path is opened without following a link in its last component.
  write("/target", "t");
  stdfs::create_symlink(root_ + "/target", root_ + "/link");
  auto linked = copy_regular_file(root_ + "/link", root_ + "/out");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error(), "Too many levels of symbolic links (os error 40)");
}

// A copy that cannot finish (past the file-size limit, with and without fallocate, or on a full
// disk) leaves an existing destination as it was (bytes and mode), and no new destination.
TEST_F(FileCopyTest, AFailedCopyKeepsTheDestinationAndLeavesNoNewOne) {
  write("/large", std::string(200000, 'n'));
  ::chmod((root_ + "/large").c_str(), 0640);
  write("/small", "fits");
  const std::string old(4000, 'o');
  // Unlike the fixture's read, this takes a whole path, because the destinations lie in the folder
  // handed to the lambda and not under root_.
  const auto contents = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // The lambda runs with a disk and a folder on it. Only the destinations are there; the sources
  // stay under root_. A failed ASSERT leaves the lambda, not the whole test.
  auto skipped = test::on_failing_disks([&](const auto& disk, const std::string& folder) {
    const std::string text = os_error_text(disk.error);
    const std::string existing = folder + "/old.bin";
    std::ofstream(existing, std::ios::binary) << old;
    ::chmod(existing.c_str(), 0604);
    auto replaced = copy_regular_file(root_ + "/large", existing);
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error(), text);
    // Comparing inside EXPECT_TRUE keeps 4000 bytes out of the failure message.
    EXPECT_TRUE(contents(existing) == old) << "the old bytes changed";
    struct stat st;
    ASSERT_EQ(::stat(existing.c_str(), &st), 0);
    // 0604 differs from the source's 0640, so a mode applied before the copy had succeeded would
    // show here.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    auto created = copy_regular_file(root_ + "/large", folder + "/new.bin");
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error(), text);
    EXPECT_FALSE(stdfs::exists(folder + "/new.bin"));
    // Four bytes fit where 200000 did not, and the destination that survived the failed copy can
    // still be replaced.
    ASSERT_TRUE(copy_regular_file(root_ + "/small", existing));
    EXPECT_EQ(contents(existing), "fits");
  });
  if (skipped) GTEST_SKIP() << *skipped;
}

TEST_F(FileCopyTest, RemoveTreeRemovesLinksNotTheirTargets) {
  stdfs::create_directories(root_ + "/keep");
  write("/keep/k", "k");
  stdfs::create_directories(root_ + "/tree/a/b");
  write("/tree/a/b/f", "f");
  // The link leads out of the tree, so a removal that followed it would delete /keep/k.
  stdfs::create_directory_symlink(root_ + "/keep", root_ + "/tree/a/to-keep");
  EXPECT_EQ(remove_tree(root_ + "/tree"), 0);
  EXPECT_FALSE(stdfs::exists(root_ + "/tree"));
  EXPECT_EQ(read("/keep/k"), "k");
  // The result is an errno value, with 0 for success, so a tree that is already gone is reported
  // and not ignored.
  EXPECT_EQ(remove_tree(root_ + "/tree"), ENOENT);
}

TEST_F(FileCopyTest, MakeDirsCreatesParentsWithTheMode) {
  // The umask belongs to the whole process and cuts the modes of new folders. It is fixed so that
  // the results are known (0777 without 022 gives 0755, while 0750 loses nothing) and put back at
  // the end.
  const mode_t old = ::umask(022);
  EXPECT_EQ(make_dirs(root_ + "/x/y/z", 0750), 0);
  EXPECT_EQ(mode("/x"), 0750u);
  EXPECT_EQ(mode("/x/y/z"), 0750u);
  // A folder that already exists counts as success.
  EXPECT_EQ(make_dirs(root_ + "/x/y/z", 0750), 0);
  // Doubled and trailing slashes add no components, so only /x/w is new.
  EXPECT_EQ(make_dirs(root_ + "/x//w/", 0777), 0);
  EXPECT_EQ(mode("/x/w"), 0755u);
  write("/file", "f");
  // A file at the last component gives EEXIST, but a file where a parent should be gives ENOTDIR.
  EXPECT_EQ(make_dirs(root_ + "/file", 0777), EEXIST);
  EXPECT_EQ(make_dirs(root_ + "/file/sub", 0777), ENOTDIR);
  ::umask(old);
}

}  // namespace
}  // namespace orvel::fs
