/*
 * Replaces a file's contents from memory or from an open descriptor, and opens unnamed spool
 * files. Both writers refuse a NUL in the path before touching the file system, then pass their
 * outcome through one helper that keeps only the error text. The spool opener tries the target's
 * folder first and the temporary folder second.
 */
#include "src/lib/write_whole_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "shell/plugins/fs/open_file.h"
#include "shell/plugins/fs/os_error.h"
#include "shell/plugins/fs/replace_file.h"

namespace orvel::program {

namespace {

// The refusal of a path holding a NUL byte, which no file name can hold.
std::optional<std::string> nul_refusal(const std::string& path) {
  // A C string ends at its first NUL, so "a\0b" would otherwise name the file "a".
  if (path.find('\0') == std::string::npos) return std::nullopt;
  return std::string("file name contained an unexpected NUL byte");
}

orvel::Status<std::string> written(orvel::Status<orvel::fs::WriteFailure> outcome) {
  if (!outcome) return orvel::unexpected(orvel::fs::write_error_text(outcome.error().error));
  return orvel::Ok{};
}

}  // namespace

orvel::Status<std::string> write_whole_file(const std::string& path,
                                            std::span<const std::uint8_t> bytes) {
  if (auto refused = nul_refusal(path)) return orvel::unexpected(std::move(*refused));
  // Created when missing with mode 0666 before the umask; links in the path are followed.
  return written(orvel::fs::write_file_bytes(path, bytes, orvel::fs::WriteSettings{}));
}

orvel::Status<std::string> write_whole_file_from(const std::string& path, int source,
                                                 std::uint64_t size) {
  if (auto refused = nul_refusal(path)) return orvel::unexpected(std::move(*refused));
  return written(orvel::fs::write_file_from(path, source, size, orvel::fs::WriteSettings{}));
}

orvel::Expected<orvel::UniqueFd, std::string> open_spool(const std::string& path,
                                                         std::uint64_t expected) {
  std::vector<std::string> folders;
  if (path.find('\0') == std::string::npos) {
    const std::size_t slash = path.rfind('/');
    // "x" gives ".", "/x" gives "/", and "a/b/x" gives "a/b".
    folders.push_back(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
  }
  const char* tmp = std::getenv("TMPDIR");
  folders.push_back(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
  int error = 0;
  for (const auto& folder : folders) {
    orvel::UniqueFd fd = orvel::fs::open_file(folder, O_TMPFILE | O_RDWR, 0600);
    if (!fd) {
      // Saved at once, before another call can change errno; if both folders fail, the last one's
      // error is reported.
      error = errno;
      continue;
    }
    if (expected > 0 && expected <= static_cast<std::uint64_t>(INT64_MAX)) {
      const int err = orvel::fs::reserve_space(fd.get(), expected);
      // A file system that cannot reserve space is still usable; other failures, such as a full
      // disk, end the call without trying the next folder.
      if (err != 0 && err != EOPNOTSUPP) return orvel::unexpected(os_error_text(err));
    } else if (expected > 0) {
      // Sizes above INT64_MAX do not fit a signed 64-bit file offset.
      return orvel::unexpected(os_error_text(EFBIG));
    }
    return fd;
  }
  return orvel::unexpected(os_error_text(error));
}

}  // namespace orvel::program
