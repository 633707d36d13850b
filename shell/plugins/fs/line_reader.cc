#include <algorithm>

#include "shell/plugins/fs/file_handles.h"

namespace orvel::fs {

long LineReader::fill() {
  ssize_t n;
  do {
    n = ::read(fd_.get(), buf_.data(), buf_.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return -1;
  pos_ = 0;
  len_ = static_cast<std::size_t>(n);
  return n;
}

std::vector<std::uint8_t> LineReader::next(bool& at_end) {
  std::lock_guard guard(lock_);
  at_end = false;
  std::vector<std::uint8_t> line;
  for (;;) {
    if (pos_ == len_) {
      const long n = fill();
      if (n < 0) return {0};  // an empty line, not finished; the reader stays open
      if (n == 0) break;
    }
    const auto* begin = buf_.data() + pos_;
    const auto* end = buf_.data() + len_;
    const auto* nl = std::find(begin, end, std::uint8_t{10});
    line.insert(line.end(), begin, nl);
    pos_ += static_cast<std::size_t>(nl - begin);
    if (nl != end) {
      ++pos_;  // past the line feed
      if (!line.empty() && line.back() == 13) line.pop_back();
      line.push_back(0);
      return line;
    }
  }
  if (line.empty()) {
    at_end = true;
    return {1};
  }
  line.push_back(0);  // a last line without a line feed
  return line;
}

}  // namespace orvel::fs
