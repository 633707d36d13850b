#include "shell/plugins/fs/read_body.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace orvel::fs {

Expected<Bytes, int> read_to_end(int fd, std::size_t expected) {
  Bytes out(expected > 0 ? expected : 8192);
  std::size_t filled = 0;
  for (;;) {
    // A full buffer reads a small probe first: a file of the announced length ends there,
    // which is told without growing (and so copying) the whole buffer.
    std::uint8_t probe[4096];
    const bool full = filled == out.size();
    const ssize_t n = full ? ::read(fd, probe, sizeof probe)
                           : ::read(fd, out.data() + filled, out.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(errno);
    }
    if (n == 0) break;
    if (full) {
      // Longer than announced (or no length known): grow and keep reading.
      out.resize(out.size() + std::max<std::size_t>(out.size() / 2, 8192));
      std::copy(probe, probe + n, out.begin() + static_cast<std::ptrdiff_t>(filled));
    }
    filled += static_cast<std::size_t>(n);
  }
  out.resize(filled);
  return out;
}

}  // namespace orvel::fs
