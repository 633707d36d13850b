// Writing a whole file all or nothing, in the file itself.
//
// A write that fails leaves an existing file's bytes as they were and removes a file that it
// created. A write that succeeds leaves the same file (its inode, so its mode, owner, hard links
// and extended attributes) holding the new bytes: the file is neither truncated first nor
// swapped for another one.
//
// The space for the new contents is taken before any old byte is overwritten: fallocate over the
// new length or, where the file system has no fallocate, by writing the part past the old end
// first. A full disk, a quota or the file-size limit therefore fails the write while the old
// bytes are untouched, and the file is cut back to its old length. Then the old bytes are
// overwritten in place and the file is cut to its new length. That overwrite needs no new space
// on a file system that writes in place; what it cannot undo is the device's own I/O error, or a
// copy-on-write file system (btrfs) running out of space, part-way through it.
//
// An append only adds at the end; one that fails part-way cuts the file back to its old length.
// A file that is no regular file (a device, a pipe) is written as a stream, with nothing undone.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "shell/support/base/expected.h"
#include "shell/support/base/unique_fd.h"

namespace orvel::fs {

// Whether opening may create the file: never, when it is missing, or only as a new file.
enum class Creation { Never, IfMissing, Exclusive };

// A file open for writing (never truncated by the open), and whether this open created it.
struct WriteTarget {
  UniqueFd fd;
  int error = 0;  // why fd is empty
  bool created = false;
  dev_t device = 0;  // of a created file, to tell it from one put in its place later
  ino_t inode = 0;
};

// open(2) of `path` with O_WRONLY | `flags` (say O_NOFOLLOW or O_APPEND, never O_TRUNC), creating
// it as `creation` allows with `mode` (before the umask).
WriteTarget open_write_target(const std::string& path, Creation creation, int flags, mode_t mode);

// Removes the file that open_write_target created at `path`, as long as `path` still names it.
void remove_created(const WriteTarget& target, const std::string& path);

// Writes the new contents' bytes [from, to) at offset `from` of the file; 0 or the errno.
using RangeWriter = std::function<int(int fd, std::uint64_t from, std::uint64_t to)>;

// Replaces the contents of the regular file open as `fd` by the `size` bytes that `write` makes,
// all or nothing as above. 0, or the errno of the step that failed.
int replace_contents(int fd, std::uint64_t size, const RangeWriter& write);

// How write_file_bytes opens and writes.
struct WriteSettings {
  Creation creation = Creation::IfMissing;
  bool append = false;
  mode_t mode = 0666;  // of a new file, before the umask
  int open_flags = 0;  // added to O_WRONLY, such as O_NOFOLLOW
};

// Where write_file_bytes failed: opening the file, or writing it (the close included). `error`
// is an errno, or kWroteNothing.
struct WriteFailure {
  bool opening = false;
  int error = 0;
};

// Opens `path`, writes `bytes` in place of its contents (or after them) all or nothing, and
// closes it; a file this call created is removed again when it fails. Blocking; any thread.
Status<WriteFailure> write_file_bytes(const std::string& path, std::span<const std::uint8_t> bytes,
                                      const WriteSettings& settings);

// The same with the first `size` bytes of the regular file open as `source` (a spool, say), copied
// by the kernel where it can.
Status<WriteFailure> write_file_from(const std::string& path, int source, std::uint64_t size,
                                     const WriteSettings& settings);

// The source's bytes [begin, end) to the same offsets of the destination, by copy_file_range
// where the kernel can, else through a buffer. 0 or the errno; ENODATA when the source ends
// early (it shrank while being copied).
int copy_range(int from, int to, std::uint64_t begin, std::uint64_t end);

// Allocates the blocks of [0, size), growing the file to `size` when it is shorter. 0,
// EOPNOTSUPP where the file system cannot, or the errno (ENOSPC, EDQUOT, EFBIG...).
int reserve_space(int fd, std::uint64_t size);

// write(2) until every byte is taken, retrying interrupted calls, at most 2^31 - 2 bytes a call.
// 0, the errno, or kWroteNothing.
int write_all(int fd, std::span<const std::uint8_t> bytes);
// The same with pwrite(2) from `offset`.
int write_all_at(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset);

// close(2) of the file, giving up ownership: 0, or the error that the close reported (a delayed
// write-back failure on some file systems).
int close_reporting(UniqueFd& fd);

}  // namespace orvel::fs
