// Reading a whole file into memory within a bound, so that a file that never ends (a device such
// as /dev/zero, a pipe fed without end, a log that keeps growing) cannot make one read hold more
// than the bound. Any thread; the reads wait on the file, so never the main thread.
#pragma once

#include <cstddef>
#include <string>

#include "shell/support/base/expected.h"
#include "shell/support/base/types.h"

namespace orvel::fs {

// What a file that has no size (a device, a pipe, a socket, or a file the system gives as empty,
// such as those of /proc) may give.
inline constexpr std::size_t kSizelessReadLimit = std::size_t{16} << 20;
// What a file with a size may grow by while it is read (a log being written).
inline constexpr std::size_t kGrowthMargin = std::size_t{16} << 20;

struct ReadLimit {
  // The size the file had when opened; 0 when it has none.
  std::size_t size = 0;
  // The most bytes the read takes; one more fails it.
  std::size_t max_bytes = kSizelessReadLimit;
};

// The limit for an open file: its size plus the growth margin for a regular file with a size,
// the sizeless limit for any other.
ReadLimit read_limit_of(int fd, std::size_t sizeless_limit = kSizelessReadLimit,
                        std::size_t growth_margin = kGrowthMargin);

// Reads from the file's position to its end. The buffer is reserved for the limit once, so it
// never moves as it grows; past the size at open it grows in steps as bytes arrive, so memory
// follows what was read. Past the limit the read fails and what it held is freed; the error is
// the {error} of the command's text (a system error as "text (os error N)").
Expected<Bytes> read_to_end(int fd, const ReadLimit& limit);

}  // namespace orvel::fs
