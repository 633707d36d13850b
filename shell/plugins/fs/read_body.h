// Reading a whole open file into one buffer. Any thread (a blocking one: it reads the disk).
#pragma once

#include <cstddef>

#include "shell/support/base/expected.h"
#include "shell/support/base/types.h"

namespace orvel::fs {

// The file's bytes from the current offset to its end, in a buffer of `expected` bytes (its
// length as announced; 0 when unknown) that grows only when the file is longer. A file of the
// announced length is read into a buffer of exactly its size. The error is the errno of a
// failed read.
Expected<Bytes, int> read_to_end(int fd, std::size_t expected);

}  // namespace orvel::fs
