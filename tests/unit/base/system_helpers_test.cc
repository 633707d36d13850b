// The shared system helpers of shell/support/base: the system's error texts, random bytes and
// the owner of a file descriptor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/support/base/os_error.h"
#include "shell/support/base/random.h"
#include "shell/support/base/unique_fd.h"

namespace orvel {
namespace {

TEST(OsError, TheSystemsTextAndTheNumber) {
  struct Case {
    int error;
    const char* text;
  };
  const Case cases[] = {
      {ENOENT, "No such file or directory (os error 2)"},
      {EINVAL, "Invalid argument (os error 22)"},
      {ENOMEM, "Cannot allocate memory (os error 12)"},
      {ELOOP, "Too many levels of symbolic links (os error 40)"},
      {EMFILE, "Too many open files (os error 24)"},
      {EISDIR, "Is a directory (os error 21)"},
      {0, "Success (os error 0)"},
      {99999, "Unknown error 99999 (os error 99999)"},
      {-1, "Unknown error -1 (os error -1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(os_error_text(c.error), c.text) << c.error;
}

TEST(Random, FillsTheWholeBuffer) {
  EXPECT_TRUE(fill_random({}));
  // Far more than the 256 bytes that one getrandom call is sure to give whole.
  std::vector<std::uint8_t> large(1 << 20, 0);
  ASSERT_TRUE(fill_random(large));
  // 4,096 zero bytes in a row from a working generator are out of the question.
  const auto zeros = std::search_n(large.begin(), large.end(), 4096, std::uint8_t{0});
  EXPECT_EQ(zeros, large.end());
  std::vector<std::uint8_t> a(32), b(32);
  ASSERT_TRUE(fill_random(a));
  ASSERT_TRUE(fill_random(b));
  EXPECT_NE(a, b);
}

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

TEST(UniqueFd, OneOwnerClosesOnce) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const int read_end = ends[0];
  const int write_end = ends[1];
  {
    UniqueFd owner(read_end);
    EXPECT_TRUE(owner);
    UniqueFd moved(std::move(owner));
    EXPECT_FALSE(owner);  // NOLINT(bugprone-use-after-move): the moved-from owner is empty
    EXPECT_EQ(moved.get(), read_end);
    UniqueFd other(write_end);
    other = std::move(moved);  // the write end is closed, the read end changes owner
    EXPECT_FALSE(is_open(write_end));
    EXPECT_TRUE(is_open(read_end));
    EXPECT_EQ(other.get(), read_end);
  }
  EXPECT_FALSE(is_open(read_end));

  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  {
    UniqueFd given_up(ends[0]);
    EXPECT_EQ(given_up.release(), ends[0]);
    EXPECT_FALSE(given_up);
    UniqueFd reset(ends[1]);
    reset.reset();
    EXPECT_FALSE(reset);
    EXPECT_FALSE(is_open(ends[1]));
  }
  EXPECT_TRUE(is_open(ends[0]));  // released: still open, closed by hand
  EXPECT_EQ(::close(ends[0]), 0);
  EXPECT_FALSE(UniqueFd());
}

}  // namespace
}  // namespace orvel
