// Disks that fail a write part-way, for tests of what a failed write leaves behind: a small tmpfs
// (it runs out of space), a ramfs (a file system without fallocate), each mounted on a fresh
// temporary folder, and a limit on the size of the files this process writes (RLIMIT_FSIZE: a
// write past it fails with EFBIG). Mounting needs root (as CI runs); where it is not permitted
// the mount says why, for GTEST_SKIP. The size limit needs no privilege.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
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

// One way for a write to fail part-way: past the file-size limit (on the temporary folder, and
// on a ramfs, which has no fallocate), or on a small tmpfs that fills up.
struct FailingDisk {
  const char* mount;  // nothing: the temporary folder
  const char* options;
  rlim_t limit;  // the file-size limit while writing
  int error;     // what the write fails with
  const char* name() const { return mount != nullptr ? mount : "temporary folder"; }
};

inline constexpr FailingDisk kFailingDisks[] = {
    {nullptr, nullptr, 6000, EFBIG},
    {"ramfs", "", 6000, EFBIG},
    {"tmpfs", "size=64k", RLIM_INFINITY, ENOSPC},
};

// A fresh folder for one case: a temporary one, or a fresh mount of `type`.
class TestFolder {
 public:
  TestFolder(const char* type, const char* options) {
    if (type != nullptr) {
      mount_.emplace(type, options);
      if (mount_->mounted()) path_ = mount_->path();
      return;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "orvel-disk-XXXXXX").string();
    if (::mkdtemp(folder.data()) != nullptr) path_ = owned_ = folder;
  }
  ~TestFolder() {
    std::error_code ignored;
    if (!owned_.empty()) std::filesystem::remove_all(owned_, ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // Why the folder cannot be had here, or nothing.
  std::optional<std::string> unavailable() const {
    if (mount_ && !mount_->mounted()) return mount_->why_not();
    if (path_.empty()) return std::string("no temporary folder");
    return std::nullopt;
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::optional<TestMount> mount_;
  std::string path_;
  std::string owned_;
};

// Runs `body` once for each failing disk, with a fresh folder on it, under the disk's file-size
// limit. Gives why some disk could not be had, for GTEST_SKIP after the others ran, or nothing.
inline std::optional<std::string> on_failing_disks(
    const std::function<void(const FailingDisk&, const std::string& folder)>& body) {
  std::optional<std::string> skipped;
  for (const FailingDisk& disk : kFailingDisks) {
    SCOPED_TRACE(disk.name());
    TestFolder folder(disk.mount, disk.options);
    if (auto why = folder.unavailable()) {
      skipped = why;
      continue;
    }
    FileSizeLimit limit(disk.limit);
    body(disk, folder.path());
  }
  return skipped;
}

}  // namespace orvel::test
