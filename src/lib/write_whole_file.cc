#include "src/lib/write_whole_file.h"

#include "shell/plugins/fs/os_error.h"
#include "shell/plugins/fs/replace_file.h"

namespace orvel::program {

orvel::Status<std::string> write_whole_file(const std::string& path,
                                            std::span<const std::uint8_t> bytes) {
  if (path.find('\0') != std::string::npos) {
    return orvel::unexpected(std::string("file name contained an unexpected NUL byte"));
  }
  // Created when missing with mode 0666 before the umask; links in the path are followed.
  auto written = orvel::fs::write_file_bytes(path, bytes, orvel::fs::WriteSettings{});
  if (!written) return orvel::unexpected(orvel::fs::write_error_text(written.error().error));
  return orvel::Ok{};
}

}  // namespace orvel::program
