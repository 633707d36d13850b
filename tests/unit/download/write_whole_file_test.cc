/*
 * Checks that storing a whole file gives the right permissions, contents and error texts, and that
 * a failed store changes nothing on disk. The error and failure tests run their cases through two
 * writers of one signature: the first takes the bytes from memory, the second puts them in a spool
 * and stores from its descriptor. Both are held to the same expected texts, so they must fail
 * alike. Files live in temporary folders or in the folders that the failing disks supply.
 */
#include "src/lib/write_whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "shell/support/base/os_error.h"
#include "tests/unit/http/support/test_server.h"
#include "tests/unit/support/failing_disk.h"

namespace orvel::program {
namespace {

using orvel::test::TempDir;

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

using Writer = orvel::Status<std::string> (*)(const std::string&, std::span<const std::uint8_t>);

// The bytes through a spool, as a download stores its body.
orvel::Status<std::string> write_through_spool(const std::string& path,
                                               std::span<const std::uint8_t> bytes) {
  // The spool gets a folder apart from the target, so a missing target folder is met by the store
  // and not by opening the spool.
  TempDir elsewhere;
  auto spool = open_spool(elsewhere.file("x"), bytes.size());
  if (!spool) return orvel::unexpected(spool.error());
  // pwrite leaves the descriptor's file position where it was; a short write shows as a smaller
  // count.
  EXPECT_EQ(::pwrite(spool->get(), bytes.data(), bytes.size(), 0),
            static_cast<ssize_t>(bytes.size()));
  return write_whole_file_from(path, spool->get(), bytes.size());
}

const std::pair<const char*, Writer> kWriters[] = {{"from a buffer", &write_whole_file},
                                                   {"through a spool", &write_through_spool}};

TEST(WriteWholeFile, CreatesWithModeBeforeUmaskAndReplacesContent) {
  TempDir dir;
  std::string path = dir.file("out.bin");
  // The umask belongs to the whole process, so the old one is kept and put back. A new file starts
  // from 0666: mask 022 leaves 0644, mask 0 leaves 0666.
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

  // Five bytes replace 22; a file that was not cut to the new length would still end in the old
  // text.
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
  for (const auto& [how, write] : kWriters) {
    for (const auto& c : cases) {
      auto r = write(c.path, bytes_of("data"));
      ASSERT_FALSE(r) << how << " " << c.path;
      EXPECT_EQ(r.error(), c.text) << how;
    }
  }
  // A store does not make the folders that its path lacks.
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
  // Large enough to fail on each disk tried, while the 4000 old bytes and the final "fits" must
  // still go in.
  const std::vector<std::uint8_t> large(200000, 'n');
  std::optional<std::string> skipped;
  for (const auto& [how, writer] : kWriters) {
    SCOPED_TRACE(how);
    const Writer write = writer;  // a plain variable: clang 14 captures no structured binding
    skipped = orvel::test::on_failing_disks([&](const auto& disk, const std::string& folder) {
      const std::string text = os_error_text(disk.error);
      const std::string existing = folder + "/old.bin";
      // Both rounds make the old file with the buffer writer, so only the replacement differs.
      ASSERT_TRUE(write_whole_file(existing, bytes_of(old)));
      auto replaced = write(existing, large);
      ASSERT_FALSE(replaced);
      EXPECT_EQ(replaced.error(), text);
      EXPECT_TRUE(orvel::test::read_file(existing) == old) << "the old bytes changed";
      auto created = write(folder + "/new.bin", large);
      ASSERT_FALSE(created);
      EXPECT_EQ(created.error(), text);
      EXPECT_FALSE(orvel::test::exists(folder + "/new.bin"));
      // What fits is written.
      ASSERT_TRUE(write(existing, bytes_of("fits")));
      EXPECT_EQ(orvel::test::read_file(existing), "fits");
    });
  }
  if (skipped) GTEST_SKIP() << *skipped;
}

}  // namespace
}  // namespace orvel::program
