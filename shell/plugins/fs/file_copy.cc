/*
 * Copies one regular file through open descriptors, and removes or creates folder trees.
 * copy_regular_file checks both ends with fstat and sets the mode before the contents, attributes
 * and close follow; one err value carries the first failure to the rollback at its end.
 * remove_tree opens the top folder and remove_below empties it depth first, while make_dirs
 * recurses towards the root until a parent can be made. The tree functions return 0 or an errno,
 * the copy an error text.
 */
#include "shell/plugins/fs/file_copy.h"

#include <dirent.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "shell/plugins/fs/open_file.h"
#include "shell/plugins/fs/os_error.h"
#include "shell/plugins/fs/replace_file.h"

namespace orvel::fs {
namespace {

// The destination's contents become the source's, all or nothing: a clone where the file
// system shares blocks (one call swaps them in), else a copy (replace_contents). 0 or errno.
int copy_contents(int from, int to, std::uint64_t size) {
  if (::ioctl(to, FICLONE, from) == 0) {
    // A clone does not shorten a longer destination: 4096 bytes cloned over 12288 leave the old
    // last 8192 in place until this cut. The size is the one the caller's fstat saw, so bytes
    // appended to the source since then are cut too.
    return ::ftruncate(to, static_cast<off_t>(size)) == 0 ? 0 : errno;
  }
  return replace_contents(to, size, [from](int fd, std::uint64_t begin, std::uint64_t end) {
    return copy_range(from, fd, begin, end);
  });
}

// Best effort, like the permissions: a file system without extended attributes takes none.
void copy_xattrs(int from, int to) {
  // With a null buffer the call only tells the size needed; the second call fills the names, and
  // its result is the one that counts.
  ssize_t size = ::flistxattr(from, nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<std::size_t>(size));
  size = ::flistxattr(from, names.data(), names.size());
  if (size <= 0) return;
  std::vector<char> value;
  for (std::size_t i = 0; i < static_cast<std::size_t>(size);) {
    const char* name = names.data() + i;
    // The list is a run of NUL-terminated names: "user.a" and "user.b" take 14 bytes, and i goes
    // 0, 7, 14.
    i += std::strlen(name) + 1;
    const ssize_t len = ::fgetxattr(from, name, nullptr, 0);
    // An attribute that went away since it was listed, or cannot be read, is passed over and the
    // rest still follow.
    if (len < 0) continue;
    value.resize(static_cast<std::size_t>(len));
    const ssize_t got = ::fgetxattr(from, name, value.data(), value.size());
    if (got < 0) continue;
    (void)::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0);
  }
}

int remove_below(int dir_fd) {
  // closedir closes the descriptor given to fdopendir, so the stream gets a duplicate; dir_fd
  // stays the caller's and serves the *at calls below.
  UniqueFd list(::dup(dir_fd));
  if (!list) return errno;
  DIR* dir = ::fdopendir(list.get());
  if (!dir) return errno;
  (void)list.release();  // the DIR owns it now
  int result = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    bool is_dir = e->d_type == DT_DIR;
    // Some file systems give no type in the entry. The stat does not follow links, so a link to a
    // folder counts as a plain entry and is itself unlinked.
    if (e->d_type == DT_UNKNOWN) {
      struct stat st;
      is_dir = ::fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    if (is_dir) {
      UniqueFd child(::openat(dir_fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!child) {
        result = errno;
        break;
      }
      // The child is emptied first, since AT_REMOVEDIR takes only an empty folder. A failure ends
      // the whole walk, and what was removed before it stays removed.
      if ((result = remove_below(child.get())) != 0) break;
    }
    if (::unlinkat(dir_fd, e->d_name, is_dir ? AT_REMOVEDIR : 0) != 0) {
      result = errno;
      break;
    }
  }
  ::closedir(dir);
  return result;
}

}  // namespace

Status<> copy_regular_file(const std::string& from, const std::string& to) {
  UniqueFd src = open_file(from, O_RDONLY | O_NOFOLLOW);
  if (!src) return unexpected(os_error_text(errno));
  struct stat st;
  if (::fstat(src.get(), &st) != 0) return unexpected(os_error_text(errno));
  if (!S_ISREG(st.st_mode)) return unexpected(std::string(kNotRegularFileText));
  const mode_t mode = st.st_mode & 07777;
  WriteTarget dst = open_write_target(to, Creation::IfMissing, O_NOFOLLOW, mode);
  if (!dst.fd) return unexpected(os_error_text(dst.error));
  struct stat dst_st;
  if (::fstat(dst.fd.get(), &dst_st) != 0) return unexpected(os_error_text(errno));
  // Replacing the destination's contents would empty a source copied onto itself.
  if (dst_st.st_dev == st.st_dev && dst_st.st_ino == st.st_ino) return Ok{};
  // Its contents cannot be replaced (what truncating it would say).
  if (!S_ISREG(dst_st.st_mode)) return unexpected(os_error_text(EINVAL));
  // The permissions first: a destination that refuses them keeps its bytes.
  if (::fchmod(dst.fd.get(), mode) != 0) return unexpected(os_error_text(errno));
  int err = copy_contents(src.get(), dst.fd.get(), static_cast<std::uint64_t>(st.st_size));
  if (err == 0) copy_xattrs(src.get(), dst.fd.get());
  // Closing is part of the copy: an error first reported there still leads to the rollback.
  if (err == 0) err = close_reporting(dst.fd);
  if (err == 0) return Ok{};
  // dst_st was read before the fchmod above, so it still holds the mode to put back.
  if (dst.fd) (void)::fchmod(dst.fd.get(), dst_st.st_mode & 07777);
  remove_created(dst, to);
  return unexpected(write_error_text(err));
}

int remove_tree(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno;
  // To lstat a link to a folder is no folder, so the link goes and its target stays.
  if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0 ? 0 : errno;
  // The path may have become a link since the lstat; O_NOFOLLOW then makes the open fail instead
  // of emptying the link's target.
  UniqueFd dir = open_file(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (!dir) return errno;
  if (int err = remove_below(dir.get())) return err;
  return ::rmdir(path.c_str()) == 0 ? 0 : errno;
}

int make_dirs(const std::string& path, unsigned mode) {
  if (::mkdir(path.c_str(), mode) == 0) return 0;
  int err = errno;
  struct stat st;
  if (err == EEXIST) return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : EEXIST;
  if (err != ENOENT) return err;
  // Finds the end of the parent, skipping repeated slashes: "/a//b" gives 1, so the parent is
  // "/a". "b" has no slash and "/b" has nothing before it; both keep ENOENT.
  const auto slash = path.find_last_not_of('/', path.rfind('/'));
  const auto cut = path.rfind('/');
  if (cut == std::string::npos || slash == std::string::npos) return err;
  if (int parent = make_dirs(path.substr(0, slash + 1), mode)) return parent;
  if (::mkdir(path.c_str(), mode) == 0) return 0;
  err = errno;
  // The folder may exist by now: another process made it, or the path ended in a slash, as "a/b/"
  // has "a/b" for its parent.
  if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  return err;
}

}  // namespace orvel::fs
