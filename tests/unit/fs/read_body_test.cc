// Reading a whole file: a file of the announced length fills a buffer of exactly its size; a
// longer one (or one of unknown length) is read to its end.
#include "shell/plugins/fs/read_body.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace orvel::fs {
namespace {

TEST(ReadToEnd, ReadsToTheEndAndKeepsAnAnnouncedLengthExact) {
  struct Case {
    std::size_t size;
    std::size_t announced;
  };
  const Case cases[] = {{0, 0},      {1, 1},       {4096, 4096}, {100000, 100000},
                        {100000, 0}, {100000, 10}, {8192, 0},    {8193, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, announced " + std::to_string(c.announced));
    char name[] = "/tmp/orvel-read-to-end-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::unlink(name);
    Bytes content(c.size);
    for (std::size_t i = 0; i < c.size; ++i) content[i] = static_cast<std::uint8_t>(i * 31);
    ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    auto read = read_to_end(fd, c.announced);
    ::close(fd);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, content);
    if (c.announced == c.size && c.size > 0) {
      EXPECT_EQ(read->capacity(), c.size);
    }
  }
}

TEST(ReadToEnd, AFailedReadGivesItsErrno) {
  const int fd = ::open("/tmp", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  auto read = read_to_end(fd, 0);
  ::close(fd);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), EISDIR);
}

}  // namespace
}  // namespace orvel::fs
