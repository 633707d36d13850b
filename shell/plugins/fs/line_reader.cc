#include "shell/plugins/fs/line_reader.h"

#include <algorithm>

namespace orvel::fs {

std::string line_too_long_text(std::size_t max_line) {
  return "the line is longer than " + std::to_string(max_line) +
         " bytes, the most one line may hold";
}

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

Expected<std::vector<std::uint8_t>> LineReader::next(bool& at_end) {
  using Line = std::vector<std::uint8_t>;
  std::lock_guard guard(lock_);
  at_end = false;
  Line line;
  for (;;) {
    if (pos_ == len_) {
      const long n = fill();
      if (n < 0) return Line{0};  // an empty line, not finished; the reader stays open
      if (n == 0) break;
    }
    const auto* begin = buf_.data() + pos_;
    const auto* end = buf_.data() + len_;
    const auto* nl = std::find(begin, end, std::uint8_t{10});
    const auto taken = static_cast<std::size_t>(nl - begin);
    if (line.size() + taken > max_line_) {
      at_end = true;
      return unexpected(line_too_long_text(max_line_));
    }
    // Grows as a vector does, but never past the limit and the reply's flag byte.
    if (const std::size_t needed = line.size() + taken + 1; needed > line.capacity()) {
      line.reserve(std::min(max_line_ + 1, std::max(needed, 2 * line.capacity())));
    }
    line.insert(line.end(), begin, nl);
    pos_ += taken;
    if (nl != end) {
      ++pos_;  // past the line feed
      if (!line.empty() && line.back() == 13) line.pop_back();
      line.push_back(0);
      return line;
    }
  }
  if (line.empty()) {
    at_end = true;
    return Line{1};
  }
  line.push_back(0);  // a last line without a line feed
  return line;
}

}  // namespace orvel::fs
