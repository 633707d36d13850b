#include "shell/plugins/fs/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>
#include <vector>

#include "shell/plugins/fs/open_file.h"
#include "shell/plugins/fs/os_error.h"

namespace orvel::fs {
namespace {

// What a whole-file write puts in the file: its size, how a range of it is written at its own
// offset (a replacement) and how all of it is written at the file's position (a stream).
struct Contents {
  std::uint64_t size = 0;
  RangeWriter write_range;
  std::function<int(int fd)> stream;
};

// The largest count one write is asked for: two less than 2^31.
constexpr std::size_t kMaxWrite = 2147483646;

int set_length(int fd, std::uint64_t length) {
  int rc;
  do {
    rc = ::ftruncate(fd, static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

// Replaces or appends; a file that is no regular file takes the bytes as a stream.
int store(int fd, const Contents& contents, bool append) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return contents.stream(fd);
  if (append) {
    const int err = contents.stream(fd);
    if (err != 0) (void)set_length(fd, static_cast<std::uint64_t>(st.st_size));
    return err;
  }
  return replace_contents(fd, contents.size, contents.write_range);
}

// The `size` bytes of `source` from its start, written to `to` at its position. 0 or the errno.
int stream_from(int source, int to, std::uint64_t size) {
  std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(size, std::uint64_t{1} << 20));
  for (std::uint64_t at = 0; at < size;) {
    const ssize_t n =
        ::pread(source, buffer.data(),
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - at)),
                static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENODATA;
    if (int err = write_all(to, {buffer.data(), static_cast<std::size_t>(n)})) return err;
    at += static_cast<std::uint64_t>(n);
  }
  return 0;
}

Status<WriteFailure> write_contents(const std::string& path, const Contents& contents,
                                    const WriteSettings& settings) {
  const int flags = settings.open_flags | (settings.append ? O_APPEND : 0);
  WriteTarget target = open_write_target(path, settings.creation, flags, settings.mode);
  if (!target.fd) return unexpected(WriteFailure{true, target.error});
  int err = store(target.fd.get(), contents, settings.append);
  if (err == 0) err = close_reporting(target.fd);
  if (err == 0) return Ok{};
  remove_created(target, path);
  return unexpected(WriteFailure{false, err});
}

}  // namespace

int reserve_space(int fd, std::uint64_t size) {
  int rc;
  do {
    rc = ::fallocate(fd, 0, 0, static_cast<off_t>(size));
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return 0;
  return errno == ENOSYS ? EOPNOTSUPP : errno;
}

WriteTarget open_write_target(const std::string& path, Creation creation, int flags, mode_t mode) {
  WriteTarget target;
  flags |= O_WRONLY;
  if (creation == Creation::Exclusive) {
    target.fd = open_file(path, flags | O_CREAT | O_EXCL, mode);
    target.created = static_cast<bool>(target.fd);
  } else {
    for (int attempt = 0;; ++attempt) {
      target.fd = open_file(path, flags);
      if (target.fd || errno != ENOENT || creation == Creation::Never) break;
      // Missing: create it so that this call knows it did.
      target.fd = open_file(path, flags | O_CREAT | O_EXCL, mode);
      if (target.fd) {
        target.created = true;
        break;
      }
      if (errno != EEXIST) break;
      // Made meanwhile by another writer, or a link to a missing file (followed when `flags`
      // allow): open it as it is now, not as created here.
      if (attempt == 2) {
        target.fd = open_file(path, flags | O_CREAT, mode);
        break;
      }
    }
  }
  if (!target.fd) {
    target.error = errno;
    return target;
  }
  struct stat st;
  if (target.created && ::fstat(target.fd.get(), &st) == 0) {
    target.device = st.st_dev;
    target.inode = st.st_ino;
  }
  return target;
}

void remove_created(const WriteTarget& target, const std::string& path) {
  if (!target.created) return;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && st.st_dev == target.device && st.st_ino == target.inode) {
    ::unlink(path.c_str());
  }
}

int replace_contents(int fd, std::uint64_t size, const RangeWriter& write) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  const auto old_size = static_cast<std::uint64_t>(st.st_size);
  if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return EFBIG;
  // The old bytes are overwritten from 0 to `in_place`; what lies past it is written (or its
  // blocks allocated) first, so that a lack of space shows before any old byte changes.
  std::uint64_t in_place = size;
  if (size > 0) {
    int err = reserve_space(fd, size);
    if (err == EOPNOTSUPP) {
      in_place = std::min(size, old_size);
      err = in_place < size ? write(fd, in_place, size) : 0;
    }
    if (err != 0) {
      // Also frees what a failed allocation left past the old end.
      (void)set_length(fd, old_size);
      return err;
    }
  }
  if (in_place > 0) {
    if (int err = write(fd, 0, in_place)) return err;
  }
  return size < old_size ? set_length(fd, size) : 0;
}

Status<WriteFailure> write_file_bytes(const std::string& path, std::span<const std::uint8_t> bytes,
                                      const WriteSettings& settings) {
  return write_contents(path,
                        {bytes.size(),
                         [bytes](int to, std::uint64_t from, std::uint64_t end) {
                           return write_all_at(to, bytes.subspan(from, end - from), from);
                         },
                         [bytes](int to) { return write_all(to, bytes); }},
                        settings);
}

Status<WriteFailure> write_file_from(const std::string& path, int source, std::uint64_t size,
                                     const WriteSettings& settings) {
  return write_contents(path,
                        {size,
                         [source](int to, std::uint64_t from, std::uint64_t end) {
                           return copy_range(source, to, from, end);
                         },
                         [source, size](int to) { return stream_from(source, to, size); }},
                        settings);
}

int write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), kMaxWrite));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return kWroteNothing;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

int write_all_at(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data(), std::min(bytes.size(), kMaxWrite), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return kWroteNothing;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return 0;
}

int copy_range(int from, int to, std::uint64_t begin, std::uint64_t end) {
  auto in = static_cast<loff_t>(begin);
  const auto stop = static_cast<loff_t>(end);
  bool ranged = true;
  std::vector<std::uint8_t> buffer;
  while (in < stop) {
    const auto want = static_cast<std::size_t>(std::min<loff_t>(stop - in, 1 << 30));
    if (ranged) {
      loff_t out = in;
      const ssize_t n = ::copy_file_range(from, &in, to, &out, want, 0);
      if (n > 0) continue;
      if (n == 0) return ENODATA;
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) {
        return errno;
      }
      ranged = false;
      buffer.resize(1 << 20);
    }
    const ssize_t n = ::pread(from, buffer.data(), std::min(want, buffer.size()), in);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENODATA;
    const std::span<const std::uint8_t> got(buffer.data(), static_cast<std::size_t>(n));
    if (int err = write_all_at(to, got, static_cast<std::uint64_t>(in))) return err;
    in += n;
  }
  return 0;
}

int close_reporting(UniqueFd& fd) {
  // Linux releases the descriptor whatever close reports; an interruption loses nothing.
  if (::close(fd.release()) == 0 || errno == EINTR) return 0;
  return errno;
}

}  // namespace orvel::fs
