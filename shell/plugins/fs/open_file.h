// One owner for a file descriptor.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace orvel::fs {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) reset(std::exchange(o.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up to a new owner (fdopendir).
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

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
