#include "src/lib/write_whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "shell/support/base/os_error.h"
#include "tests/unit/http/support/test_server.h"
#include "tests/unit/support/failing_disk.h"

namespace orvel::program {
namespace {

using orvel::test::TempDir;

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

TEST(WriteWholeFile, CreatesWithModeBeforeUmaskAndReplacesContent) {
  TempDir dir;
  std::string path = dir.file("out.bin");
  mode_t old = umask(022);
  ASSERT_TRUE(write_whole_file(path, bytes_of("a longer first content")));
  umask(0);
  std::string open_path = dir.file("open.bin");
  ASSERT_TRUE(write_whole_file(open_path, bytes_of("x")));
  umask(old);

  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(stat(open_path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);

  ASSERT_TRUE(write_whole_file(path, bytes_of("short")));
  EXPECT_EQ(orvel::test::read_file(path), "short");
}

TEST(WriteWholeFile, SystemErrorsCarryTheirNumber) {
  TempDir dir;
  struct Case {
    std::string path;
    const char* text;
  } cases[] = {
      {dir.file("missing/out.bin"), "No such file or directory (os error 2)"},
      {dir.path(), "Is a directory (os error 21)"},
      {"/dev/full", "No space left on device (os error 28)"},
  };
  for (const auto& c : cases) {
    auto r = write_whole_file(c.path, bytes_of("data"));
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error(), c.text);
  }
  EXPECT_FALSE(orvel::test::exists(dir.file("missing")));
}

TEST(WriteWholeFile, EmptyBufferMakesAnEmptyFile) {
  TempDir dir;
  ASSERT_TRUE(write_whole_file(dir.file("e"), {}));
  EXPECT_TRUE(orvel::test::exists(dir.file("e")));
  EXPECT_EQ(orvel::test::read_file(dir.file("e")), "");
}

// A write that cannot finish (past the file-size limit, with and without fallocate, or on a full
// disk) leaves an existing file's bytes as they were, and no file where there was none.
TEST(WriteWholeFile, AFailedWriteKeepsTheOldBytesAndLeavesNoNewFile) {
  const std::string old(4000, 'o');
  const std::vector<std::uint8_t> large(200000, 'n');
  auto skipped = orvel::test::on_failing_disks([&](const auto& disk, const std::string& folder) {
    const std::string text = os_error_text(disk.error);
    const std::string existing = folder + "/old.bin";
    ASSERT_TRUE(write_whole_file(existing, bytes_of(old)));
    auto replaced = write_whole_file(existing, large);
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error(), text);
    EXPECT_TRUE(orvel::test::read_file(existing) == old) << "the old bytes changed";
    auto created = write_whole_file(folder + "/new.bin", large);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error(), text);
    EXPECT_FALSE(orvel::test::exists(folder + "/new.bin"));
    // What fits is written.
    ASSERT_TRUE(write_whole_file(existing, bytes_of("fits")));
    EXPECT_EQ(orvel::test::read_file(existing), "fits");
  });
  if (skipped) GTEST_SKIP() << *skipped;
}

}  // namespace
}  // namespace orvel::program
