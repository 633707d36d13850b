// The framing of read_text_file_lines_next: each line plus a 0, the end as a single 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "shell/plugins/fs/file_handles.h"
#include "shell/support/base/types.h"

namespace orvel::fs {
namespace {

Bytes b(std::string s) { return Bytes(s.begin(), s.end()); }

// The replies for a file of these bytes, until the end (at most 10).
std::vector<Bytes> replies_for(const std::string& content) {
  char name[] = "/tmp/fs-lines-XXXXXX";
  const int fd = ::mkstemp(name);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(fd);
  LineReader reader(open_file(name, O_RDONLY));
  ::unlink(name);
  std::vector<Bytes> out;
  for (int i = 0; i < 10; ++i) {
    bool at_end = false;
    out.push_back(reader.next(at_end));
    if (at_end) break;
  }
  return out;
}

TEST(LineReader, FramesEveryLineAndTheEnd) {
  const std::string long_line(20000, 'x');  // longer than the reader's buffer
  struct Case {
    std::string content;
    std::vector<Bytes> replies;
  };
  const std::vector<Case> cases = {
      {"a\r\nb", {b(std::string("a\0", 2)), b(std::string("b\0", 2)), {1}}},
      {"a\nb\n", {b(std::string("a\0", 2)), b(std::string("b\0", 2)), {1}}},
      {"", {{1}}},
      {"\n\n", {{0}, {0}, {1}}},
      {"last\r", {b(std::string("last\r\0", 6)), {1}}},
      {"x\r\r\n", {b(std::string("x\r\0", 3)), {1}}},
      {long_line + "\nz", {b(long_line + std::string(1, '\0')), b(std::string("z\0", 2)), {1}}},
      {"\xff\xfe\n", {b(std::string("\xff\xfe\0", 3)), {1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(replies_for(c.content), c.replies) << c.content.substr(0, 20);
  }
}

TEST(LineReader, AReadErrorIsAnEmptyUnfinishedLine) {
  // A folder opens for reading but cannot be read.
  LineReader reader(open_file("/", O_RDONLY));
  bool at_end = true;
  EXPECT_EQ(reader.next(at_end), Bytes{0});
  EXPECT_FALSE(at_end);
  EXPECT_EQ(reader.next(at_end), Bytes{0});
}

}  // namespace
}  // namespace orvel::fs
