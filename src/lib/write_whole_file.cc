#include "src/lib/write_whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace orvel::program {
namespace {

// The largest count one write() is asked for: two less than 2^31.
constexpr std::size_t kMaxWrite = 2147483646;

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

}  // namespace

std::string os_error_text(int error_number) {
  return std::system_category().message(error_number) + " (os error " +
         std::to_string(error_number) + ")";
}

orvel::Status<std::string> write_whole_file(const std::string& path,
                                            std::span<const std::uint8_t> bytes) {
  if (path.find('\0') != std::string::npos) {
    return orvel::unexpected(std::string("file name contained an unexpected NUL byte"));
  }
  Fd file;
  do {
    file.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (file.fd < 0 && errno == EINTR);
  if (file.fd < 0) return orvel::unexpected(os_error_text(errno));

  while (!bytes.empty()) {
    ssize_t n = ::write(file.fd, bytes.data(), std::min(bytes.size(), kMaxWrite));
    if (n < 0) {
      if (errno == EINTR) continue;
      return orvel::unexpected(os_error_text(errno));
    }
    if (n == 0) return orvel::unexpected(std::string("failed to write whole buffer"));
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  // A close that reports an error (delayed write-back on some file systems) is a failure too.
  if (::close(file.release()) != 0 && errno != EINTR) {
    return orvel::unexpected(os_error_text(errno));
  }
  return orvel::Ok{};
}

}  // namespace orvel::program
