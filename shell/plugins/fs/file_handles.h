// The objects the file-system commands keep in a web view's handle table: open files (from
// `create`) and line readers (from `read_text_file_lines`). Each carries its own lock, held for
// one read, write or length change. Any thread.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "shell/plugins/fs/unique_fd.h"

namespace orvel::fs {

struct OpenFile {
  explicit OpenFile(UniqueFd f) : fd(std::move(f)) {}
  std::mutex lock;
  UniqueFd fd;
};

class LineReader {
 public:
  explicit LineReader(UniqueFd fd) : fd_(std::move(fd)) {}

  // The reply to one read_text_file_lines_next: the next line without its line feed (and a
  // carriage return before it) followed by the byte 0; the single byte 1 at the end of the file
  // (`at_end` set); the single byte 0 when reading fails.
  std::vector<std::uint8_t> next(bool& at_end);

  static constexpr std::size_t kBufferSize = 8192;

 private:
  // Refills the buffer; the byte count, 0 at the end, -1 on a read error.
  long fill();

  std::mutex lock_;
  UniqueFd fd_;
  std::array<std::uint8_t, kBufferSize> buf_{};
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

}  // namespace orvel::fs
