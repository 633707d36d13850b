// The file-system plugin's decoders of untrusted text: path arguments (URL or plain path) and
// the `path` / `options` headers of write_file. Checks that no decoded path ever holds a ".."
// component or a NUL, and that options are only taken from visible ASCII text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/plugins/fs/fs_path.h"
#include "shell/plugins/fs/write_body.h"
#include "shell/support/base/utf8.h"

namespace {

void check_decoded(const orvel::Expected<orvel::fs::FsPath>& decoded) {
  if (!decoded) return;
  auto path = decoded->to_path();
  if (!path) return;
  if (orvel::fs::has_parent_component(*path)) __builtin_trap();
  if (std::holds_alternative<orvel::Url>(decoded->value) && path->find('\0') != std::string::npos) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0) {
    check_decoded(orvel::fs::decode_path_text(rest));
    // The bridge's JSON reader hands commands valid UTF-8 only.
    if (orvel::is_utf8(rest))
      (void)orvel::ArgTraits<orvel::fs::FsPath>::from(orvel::Json(std::string(rest)));
    return 0;
  }
  const std::size_t cut = rest.find('\0');
  orvel::CommandCall call;
  call.body = orvel::Bytes{1, 2, 3};
  call.headers["Path"] = std::string(rest.substr(0, cut));
  if (cut != std::string_view::npos) call.headers["OPTIONS"] = std::string(rest.substr(cut + 1));
  auto request = orvel::fs::read_write_request(call);
  if (!request) return 0;
  check_decoded(orvel::Expected<orvel::fs::FsPath>(request->path));
  if (request->options && !orvel::fs::is_visible_ascii(call.headers["OPTIONS"])) __builtin_trap();
  if (request->content(call).size() != 3) __builtin_trap();
  return 0;
}
