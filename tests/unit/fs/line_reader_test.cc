// The framing of read_text_file_lines_next: each line plus a 0, the end as a single 1.
#include "shell/plugins/fs/line_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <variant>
#include <vector>

#include "shell/plugins/fs/open_file.h"
#include "shell/support/base/types.h"

namespace orvel::fs {
namespace {

Bytes b(std::string s) { return Bytes(s.begin(), s.end()); }

// A reply, or "error: " and the error text.
using Reply = std::variant<Bytes, std::string>;

// The replies for a file of these bytes, until the end (at most 10).
std::vector<Reply> replies_for(const std::string& content, std::size_t max_line = kMaxLineBytes) {
  char name[] = "/tmp/fs-lines-XXXXXX";
  const int fd = ::mkstemp(name);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(fd);
  LineReader reader(open_file(name, O_RDONLY), max_line);
  ::unlink(name);
  std::vector<Reply> out;
  for (int i = 0; i < 10; ++i) {
    bool at_end = false;
    auto reply = reader.next(at_end);
    out.push_back(reply ? Reply(*reply) : Reply("error: " + reply.error()));
    if (at_end) break;
  }
  return out;
}

TEST(LineReader, FramesEveryLineAndTheEnd) {
  const std::string long_line(20000, 'x');  // longer than the reader's buffer
  struct Case {
    std::string content;
    std::vector<Reply> replies;
  };
  const std::vector<Case> cases = {
      {"a\r\nb", {b(std::string("a\0", 2)), b(std::string("b\0", 2)), Bytes{1}}},
      {"a\nb\n", {b(std::string("a\0", 2)), b(std::string("b\0", 2)), Bytes{1}}},
      {"", {Bytes{1}}},
      {"\n\n", {Bytes{0}, Bytes{0}, Bytes{1}}},
      {"last\r", {b(std::string("last\r\0", 6)), Bytes{1}}},
      {"x\r\r\n", {b(std::string("x\r\0", 3)), Bytes{1}}},
      {long_line + "\nz",
       {b(long_line + std::string(1, '\0')), b(std::string("z\0", 2)), Bytes{1}}},
      {"\xff\xfe\n", {b(std::string("\xff\xfe\0", 3)), Bytes{1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(replies_for(c.content), c.replies) << c.content.substr(0, 20);
  }
}

TEST(LineReader, AReadErrorIsAnEmptyUnfinishedLine) {
  // A folder opens for reading but cannot be read.
  LineReader reader(open_file("/", O_RDONLY));
  bool at_end = true;
  EXPECT_EQ(reader.next(at_end).value(), Bytes{0});
  EXPECT_FALSE(at_end);
  EXPECT_EQ(reader.next(at_end).value(), Bytes{0});
}

TEST(LineReader, ALineLongerThanTheLimitEndsTheReader) {
  // The limit counts the bytes before the line feed, a carriage return among them; the lines
  // before a long one are still read, and the reader ends at the long one.
  const std::string too_long = "error: " + line_too_long_text(4);
  struct Case {
    std::string content;
    std::vector<Reply> replies;
  };
  const std::vector<Case> cases = {
      {"abcd\nef", {b(std::string("abcd\0", 5)), b(std::string("ef\0", 3)), Bytes{1}}},
      {"abcd", {b(std::string("abcd\0", 5)), Bytes{1}}},
      {"abcde\nf", {too_long}},
      {"abc\r\n", {b(std::string("abc\0", 4)), Bytes{1}}},
      {"abcd\r\n", {too_long}},
      {"a\nabcde", {b(std::string("a\0", 2)), too_long}},
  };
  for (const Case& c : cases) EXPECT_EQ(replies_for(c.content, 4), c.replies) << c.content;
  EXPECT_EQ(line_too_long_text(4), "the line is longer than 4 bytes, the most one line may hold");

  // Across many refills of the buffer: the limit itself passes, one byte more does not.
  const std::string at_limit(3 * LineReader::kBufferSize, 'y');
  EXPECT_EQ(replies_for(at_limit + "\n", at_limit.size()),
            (std::vector<Reply>{b(at_limit + std::string(1, '\0')), Bytes{1}}));
  EXPECT_EQ(replies_for(at_limit + "y\n", at_limit.size()),
            (std::vector<Reply>{"error: " + line_too_long_text(at_limit.size())}));
}

}  // namespace
}  // namespace orvel::fs
