// Opening files for the file-system plugin's commands, into one owner each (UniqueFd).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "shell/support/base/unique_fd.h"

namespace orvel::fs {

// open(2) with close-on-exec, retried on EINTR; an empty UniqueFd with errno set on failure.
inline UniqueFd open_file(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return UniqueFd(fd);
}

// open_file for the main thread, which must never wait: opening a FIFO that has no other end
// yet (or a terminal without carrier) returns at once instead of waiting for another process
// (a FIFO opened for writing without a reader then fails with ENXIO). The descriptor blocks
// again afterwards, for the reads and writes that commands do on other threads.
inline UniqueFd open_without_waiting(const std::string& path, int flags, mode_t mode = 0) {
  UniqueFd fd = open_file(path, flags | O_NONBLOCK, mode);
  if (!fd) return fd;
  const int status = ::fcntl(fd.get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) < 0) {
    const int err = errno;
    fd.reset();
    errno = err;
  }
  return fd;
}

}  // namespace orvel::fs
