// Whole-file reads within their bound: a file without a size (a pipe, a device) up to the
// sizeless limit, a file with a size up to that size plus the growth margin.
#include "shell/plugins/fs/bounded_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

#include "shell/plugins/fs/open_file.h"

namespace orvel::fs {
namespace {

Bytes pattern(std::size_t n) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i * 7);
  return out;
}

// What read_to_end gives for a pipe fed these bytes by another thread, under this limit.
Expected<Bytes> read_pipe(const Bytes& fed, std::size_t limit) {
  int ends[2];
  EXPECT_EQ(::pipe(ends), 0);
  UniqueFd in(ends[0]);
  std::thread writer([out = UniqueFd(ends[1]), &fed] {
    // A reader that gives up makes the next write fail rather than raise SIGPIPE.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    std::size_t done = 0;
    while (done < fed.size()) {
      const ssize_t n = ::write(out.get(), fed.data() + done, fed.size() - done);
      if (n <= 0) return;  // the reader gave up
      done += static_cast<std::size_t>(n);
    }
  });
  const ReadLimit bound = read_limit_of(in.get(), limit);
  EXPECT_EQ(bound.size, 0u);
  EXPECT_EQ(bound.max_bytes, limit);
  auto got = read_to_end(in.get(), bound);
  in.reset();  // a writer still blocked on a full pipe then fails and ends
  writer.join();
  return got;
}

TEST(BoundedRead, AFileWithoutASizeGivesAtMostTheLimit) {
  const std::string past_10 =
      "the file has no size and gives more than 10 bytes, the most read from such a file";
  struct Case {
    std::size_t fed, limit;
    bool ok;
  };
  const Case cases[] = {
      {0, 10, true},       {9, 10, true},          {10, 10, true},          {11, 10, false},
      {100000, 10, false}, {300000, 300000, true}, {300001, 300000, false}, {200000, 300000, true},
  };
  for (const Case& c : cases) {
    const Bytes fed = pattern(c.fed);
    auto got = read_pipe(fed, c.limit);
    ASSERT_EQ(got.has_value(), c.ok) << c.fed << " of " << c.limit;
    if (c.ok) {
      EXPECT_EQ(*got, fed) << c.fed;
    } else if (c.limit == 10) {
      EXPECT_EQ(got.error(), past_10);
    }
  }
}

TEST(BoundedRead, DevZeroStopsAtTheLimit) {
  // The default limit on /dev/zero is the read_file command's own test.
  UniqueFd zero = open_file("/dev/zero", O_RDONLY);
  ASSERT_TRUE(zero);
  EXPECT_EQ(read_limit_of(zero.get()).max_bytes, kSizelessReadLimit);
  const ReadLimit bound = read_limit_of(zero.get(), 300000);
  EXPECT_EQ(bound.size, 0u);
  auto got = read_to_end(zero.get(), bound);
  ASSERT_FALSE(got);
  EXPECT_EQ(
      got.error(),
      "the file has no size and gives more than 300000 bytes, the most read from such a file");
}

class GrowingFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(fd_ = ::mkstemp(name_), 0);
    append(pattern(5000));
  }
  void TearDown() override {
    ::close(fd_);
    ::unlink(name_);
  }
  void append(const Bytes& bytes) {
    ASSERT_EQ(::pwrite(fd_, bytes.data(), bytes.size(), ::lseek(fd_, 0, SEEK_END)),
              static_cast<ssize_t>(bytes.size()));
  }

  char name_[32] = "/tmp/fs-growing-XXXXXX";
  int fd_ = -1;
};

TEST_F(GrowingFile, ReadsTheSizeAtOpenPlusTheMargin) {
  // The limit is taken when the file is opened; what is written afterwards counts against the
  // margin.
  struct Case {
    std::size_t grown;
    bool ok;
  };
  for (const Case c : {Case{0, true}, Case{100, true}, Case{101, false}}) {
    UniqueFd in = open_file(name_, O_RDONLY);
    ASSERT_TRUE(in);
    const ReadLimit bound = read_limit_of(in.get(), 10, 100);
    EXPECT_EQ(bound.max_bytes, bound.size + 100);
    const Bytes growth = pattern(c.grown);
    append(growth);
    auto got = read_to_end(in.get(), bound);
    ASSERT_EQ(got.has_value(), c.ok) << c.grown;
    if (c.ok) {
      EXPECT_EQ(got->size(), bound.size + c.grown);
    } else {
      EXPECT_EQ(got.error(), "the file grew past " + std::to_string(bound.size + 100) +
                                 " bytes while it was read (" + std::to_string(bound.size) +
                                 " when opened)");
    }
    ASSERT_EQ(::ftruncate(fd_, 5000), 0);
  }
}

TEST_F(GrowingFile, AFileWithASizeIsReadWhole) {
  append(pattern(70000));
  UniqueFd in = open_file(name_, O_RDONLY);
  const ReadLimit bound = read_limit_of(in.get());
  EXPECT_EQ(bound.size, 75000u);
  EXPECT_EQ(bound.max_bytes, 75000u + kGrowthMargin);
  auto got = read_to_end(in.get(), bound);
  ASSERT_TRUE(got);
  Bytes whole = pattern(5000);
  const Bytes rest = pattern(70000);
  whole.insert(whole.end(), rest.begin(), rest.end());
  EXPECT_EQ(*got, whole);
}

// A sparse file far larger than memory (made by truncate, as the page can) fails the read with
// the system's out-of-memory text instead of stopping the process.
TEST_F(GrowingFile, ASizeBeyondMemoryFailsTheReadAlone) {
  const off_t huge = off_t{8} << 40;  // 8 TiB
  if (::ftruncate(fd_, huge) != 0) GTEST_SKIP() << "this file system takes no 8 TiB file";
  UniqueFd in = open_file(name_, O_RDONLY);
  ASSERT_TRUE(in);
  const ReadLimit bound = read_limit_of(in.get());
  EXPECT_EQ(bound.size, static_cast<std::size_t>(huge));
  auto got = read_to_end(in.get(), bound);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "Cannot allocate memory (os error 12)");
}

}  // namespace
}  // namespace orvel::fs
