// Whole-file writes in the file itself, all or nothing: on the temporary folder, on a ramfs
// (no fallocate) and on a small tmpfs (it fills up).
#include "shell/plugins/fs/replace_file.h"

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

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

WriteSettings replacing() { return WriteSettings{}; }
WriteSettings appending() {
  WriteSettings s;
  s.append = true;
  return s;
}

// Growing, shrinking, emptying: the file ends up holding exactly the new bytes, also where the
// file system has no fallocate and the part past the old end is written first.
TEST(WriteFileBytes, ReplacesTheBytesWhateverTheLengths) {
  const std::pair<std::size_t, std::size_t> lengths[] = {
      {0, 5}, {10, 3}, {3, 10}, {10, 0}, {7, 7}, {100000, 300000}, {300000, 4097},
  };
  std::string skipped;
  for (const char* type : {static_cast<const char*>(nullptr), "ramfs"}) {
    test::TestFolder place(type, "");
    if (auto why = place.unavailable()) {
      skipped = *why;
      continue;
    }
    for (const auto& [old_length, new_length] : lengths) {
      SCOPED_TRACE(std::string(type ? type : "temporary folder") + " " +
                   std::to_string(old_length) + " -> " + std::to_string(new_length));
      std::string old(old_length, 'o');
      std::string fresh(new_length, 'n');
      for (std::size_t i = 0; i < new_length; i += 1000) fresh[i] = static_cast<char>('a' + i % 26);
      const std::string path = place.file("f");
      put(path, old);
      ASSERT_TRUE(write_file_bytes(path, bytes_of(fresh), replacing()));
      EXPECT_TRUE(read(path) == fresh) << "holds " << read(path).size() << " bytes";
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// The file is the same one afterwards: its inode, hard links, mode and extended attributes.
TEST(WriteFileBytes, AReplacedFileIsTheSameFile) {
  test::TestFolder place(nullptr, nullptr);
  ASSERT_FALSE(place.unavailable());
  const std::string path = place.file("kept");
  put(path, "the old contents, longer than the new");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(::link(path.c_str(), place.file("other-name").c_str()), 0);
  const bool xattrs = ::setxattr(path.c_str(), "user.note", "v", 1, 0) == 0;
  const struct stat before = stat_of(path);
  WriteSettings settings;
  settings.mode = 0600;  // for a new file only
  ASSERT_TRUE(write_file_bytes(path, bytes_of("new"), settings));
  const struct stat after = stat_of(path);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(read(place.file("other-name")), "new");
  if (xattrs) {
    char value[4] = {};
    EXPECT_EQ(::getxattr(path.c_str(), "user.note", value, sizeof value), 1);
  }
  ASSERT_TRUE(write_file_bytes(path, bytes_of("+more"), appending()));
  EXPECT_EQ(read(place.file("other-name")), "new+more");
  EXPECT_EQ(stat_of(path).st_ino, before.st_ino);
}

// A write that cannot finish (past the file-size limit, with and without fallocate, or on a full
// disk) leaves an existing file as it was, whether it replaced or appended, and removes a file
// that it created.
TEST(WriteFileBytes, AFailedWriteLeavesTheFileAsItWas) {
  const std::string old(4000, 'o');
  const std::string large(200000, 'n');
  auto skipped = test::on_failing_disks([&](const auto& disk, const std::string& folder) {
    const std::string path = folder + "/old.bin";
    put(path, old);
    for (const WriteSettings& settings : {replacing(), appending()}) {
      auto failed = write_file_bytes(path, bytes_of(large), settings);
      ASSERT_FALSE(failed);
      EXPECT_FALSE(failed.error().opening);
      EXPECT_EQ(failed.error().error, disk.error) << os_error_text(failed.error().error);
      EXPECT_TRUE(read(path) == old) << "holds " << read(path).size() << " bytes";
    }
    for (const Creation creation : {Creation::IfMissing, Creation::Exclusive}) {
      WriteSettings settings;
      settings.creation = creation;
      for (const bool append : {false, true}) {
        settings.append = append;
        auto failed = write_file_bytes(folder + "/new.bin", bytes_of(large), settings);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().error, disk.error);
        EXPECT_FALSE(stdfs::exists(folder + "/new.bin"));
      }
    }
  });
  if (skipped) GTEST_SKIP() << *skipped;
}

TEST(WriteFileBytes, OpeningFollowsTheCreationRuleAndTheFlags) {
  test::TestFolder place(nullptr, nullptr);
  ASSERT_FALSE(place.unavailable());
  const std::string existing = place.file("existing");
  put(existing, "keep");
  const mode_t old_mask = ::umask(022);
  struct Case {
    std::string path;
    Creation creation;
    int flags;
    int error;  // of the opening; 0: written
  };
  const Case cases[] = {
      {place.file("missing"), Creation::Never, 0, ENOENT},
      {existing, Creation::Exclusive, 0, EEXIST},
      {place.file("none/x"), Creation::IfMissing, 0, ENOENT},
      {place.file("link"), Creation::IfMissing, O_NOFOLLOW, ELOOP},
      {place.file("made"), Creation::Exclusive, 0, 0},
      {place.file("dangling"), Creation::IfMissing, 0, 0},  // creates the link's target
  };
  stdfs::create_symlink(existing, place.file("link"));
  stdfs::create_symlink(place.file("target"), place.file("dangling"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WriteSettings settings;
    settings.creation = c.creation;
    settings.open_flags = c.flags;
    settings.mode = 0750;
    auto written = write_file_bytes(c.path, bytes_of("new"), settings);
    if (c.error == 0) {
      EXPECT_TRUE(written);
      continue;
    }
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().opening);
    EXPECT_EQ(written.error().error, c.error) << os_error_text(written.error().error);
  }
  ::umask(old_mask);
  EXPECT_EQ(read(existing), "keep");
  EXPECT_FALSE(stdfs::exists(place.file("missing")));
  EXPECT_EQ(read(place.file("made")), "new");
  EXPECT_EQ(stat_of(place.file("made")).st_mode & 07777, 0750u & ~022u);
  EXPECT_EQ(read(place.file("target")), "new");
}

}  // namespace
}  // namespace orvel::fs
