#include "shell/plugins/fs/bounded_read.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>

#include "shell/core/fatal.h"
#include "shell/plugins/fs/os_error.h"

namespace orvel::fs {
namespace {

// The step by which the buffer grows past the size the file had when opened.
constexpr std::size_t kReadStep = std::size_t{64} << 10;

ssize_t read_some(int fd, std::uint8_t* to, std::size_t n) {
  ssize_t got;
  do {
    got = ::read(fd, to, n);
  } while (got < 0 && errno == EINTR);
  return got;
}

std::string past_limit_text(const ReadLimit& limit) {
  if (limit.size == 0) {
    return "the file has no size and gives more than " + std::to_string(limit.max_bytes) +
           " bytes, the most read from such a file";
  }
  return "the file grew past " + std::to_string(limit.max_bytes) + " bytes while it was read (" +
         std::to_string(limit.size) + " when opened)";
}

}  // namespace

ReadLimit read_limit_of(int fd, std::size_t sizeless_limit, std::size_t growth_margin) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    const auto size = static_cast<std::size_t>(st.st_size);
    return {size, size + growth_margin};
  }
  return {0, sizeless_limit};
}

Expected<Bytes> read_to_end(int fd, const ReadLimit& limit) {
  Bytes out;
  {
    // A size beyond memory (a sparse file, say) fails this read, not the process.
    AllocationFailureAllowed may_fail;
    try {
      out.reserve(limit.max_bytes);
    } catch (const std::bad_alloc&) {
      return unexpected(os_error_text(ENOMEM));
    }
  }
  out.resize(std::min(limit.size, limit.max_bytes));
  std::size_t filled = 0;
  for (;;) {
    if (filled < out.size()) {
      const ssize_t n = read_some(fd, out.data() + filled, out.size() - filled);
      if (n < 0) return unexpected(os_error_text(errno));
      if (n == 0) break;
      filled += static_cast<std::size_t>(n);
      continue;
    }
    // The buffer is full: a small read tells whether more follows before it grows.
    std::array<std::uint8_t, 8192> probe;
    const ssize_t n = read_some(fd, probe.data(), probe.size());
    if (n < 0) return unexpected(os_error_text(errno));
    if (n == 0) break;
    const auto got = static_cast<std::size_t>(n);
    if (got > limit.max_bytes - filled) return unexpected(past_limit_text(limit));
    out.resize(std::min(limit.max_bytes, filled + std::max(got, kReadStep)));
    std::copy_n(probe.data(), got, out.data() + filled);
    filled += got;
  }
  out.resize(filled);
  return out;
}

}  // namespace orvel::fs
