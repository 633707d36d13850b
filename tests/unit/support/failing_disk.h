// Disks that fail a write part-way, for tests of what a failed write leaves behind: a small tmpfs
// (it runs out of space), a ramfs (a file system without fallocate), each mounted on a fresh
// temporary folder, and a limit on the size of the files this process writes (RLIMIT_FSIZE: a
// write past it fails with EFBIG). Mounting needs root (as CI runs); where it is not permitted
// the mount says why, for GTEST_SKIP. The size limit needs no privilege.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace orvel::test {

class TestMount {
 public:
  // type "tmpfs" with options such as "size=64k", or "ramfs" with none.
  TestMount(const char* type, const char* options) {
    std::string folder = "/tmp/orvel-mount-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
      why_not_ = std::string("no temporary folder: ") + std::strerror(errno);
      return;
    }
    folder_ = folder;
    if (::mount(type, folder_.c_str(), type, MS_NOSUID | MS_NODEV, options) != 0) {
      why_not_ = std::string("mounting a ") + type + " is not permitted here (" +
                 std::strerror(errno) + "); run as root to test a failing disk";
      return;
    }
    mounted_ = true;
  }
  ~TestMount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    if (!folder_.empty()) ::rmdir(folder_.c_str());
  }
  TestMount(const TestMount&) = delete;
  TestMount& operator=(const TestMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  const std::string& path() const { return folder_; }
  std::string file(const std::string& name) const { return folder_ + "/" + name; }

 private:
  std::string folder_;
  std::string why_not_;
  bool mounted_ = false;
};

// Files this process writes may not grow past `bytes` while it lives. SIGXFSZ is ignored
// meanwhile, so that such a write fails with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit old_ {};
  sighandler_t old_handler_ = SIG_DFL;
};

}  // namespace orvel::test
