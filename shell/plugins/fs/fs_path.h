// Path arguments of the file-system commands (`path`, `fromPath`, `toPath`, `oldPath`,
// `newPath` and the `path` header of write_file): a file URL or a plain path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell/core/args.h"
#include "shell/support/url/url.h"

namespace orvel {
namespace fs {

// The text given for a plain path with a ".." component.
inline constexpr std::string_view kTraversalText =
    "path not allowed: cannot traverse directory, rewrite the path without the use of `../`";
inline constexpr std::string_view kUrlNotPathText = "URL is not a valid path";

// A decoded path argument: a URL (turned into a path when the command runs) or a plain path.
struct FsPath {
  std::variant<std::string, Url> value;

  // The path the command works on; "URL is not a valid path" for a URL with another host, an
  // opaque path or a segment that cannot stand in a path.
  Expected<std::string> to_path() const;
};

// Decodes a path text: a URL when it parses as an absolute URL whose scheme is longer than one
// letter, else a plain path. A plain path with a ".." component is refused with kTraversalText.
Expected<FsPath> decode_path_text(std::string_view text);

// Decodes the `path` header of write_file: percent-decoded ("path is not a valid UTF-8" when the
// result is not UTF-8), then decoded like a path argument; "missing file path" when absent.
Expected<FsPath> decode_path_header(const std::optional<std::string>& header);

// Whether one of the "/"-separated components of `path` is "..".
bool has_parent_component(std::string_view path);

// Whether a header value may carry JSON options: only tabs and bytes 32 to 126.
bool is_visible_ascii(std::string_view text);

}  // namespace fs

template <>
struct ArgTraits<fs::FsPath> {
  static Expected<fs::FsPath> from(const Json& v);
};

}  // namespace orvel
