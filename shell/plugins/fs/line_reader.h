// The line reader behind read_text_file_lines and read_text_file_lines_next: an open file read
// through a buffer of 8,192 bytes, one line per call, with its own lock. Any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "shell/support/base/expected.h"
#include "shell/support/base/unique_fd.h"

namespace orvel::fs {

// The most bytes one line may hold before its line feed (a carriage return before it counted):
// a file whose line never ends (a device, a runaway log) cannot make one call hold more.
inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

class LineReader {
 public:
  explicit LineReader(UniqueFd fd, std::size_t max_line = kMaxLineBytes)
      : fd_(std::move(fd)), max_line_(max_line) {}

  // The reply to one read_text_file_lines_next: the next line without its line feed (and a
  // carriage return before it) followed by the byte 0; the single byte 1 at the end of the file
  // (`at_end` set); the single byte 0 when reading fails. A line longer than the limit is an
  // error text (the {error} of the command's text) and ends the reader (`at_end` set): the rest
  // of such a line may never end, so nothing is skipped to reach the next one.
  Expected<std::vector<std::uint8_t>> next(bool& at_end);

  static constexpr std::size_t kBufferSize = 8192;

 private:
  // Refills the buffer; the byte count, 0 at the end, -1 on a read error.
  long fill();

  std::mutex lock_;
  UniqueFd fd_;
  std::size_t max_line_;
  std::array<std::uint8_t, kBufferSize> buf_{};
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

// "the line is longer than {max} bytes, the most one line may hold"
std::string line_too_long_text(std::size_t max_line);

}  // namespace orvel::fs
