/*
 * Decodes path arguments into FsPath, and an FsPath into the path a command works on. The header
 * decoder and ArgTraits both end in decode_path_text, which refuses ".." in a plain path at once.
 * A URL is kept as parsed until to_path, which makes its own check on the decoded path.
 */
#include "shell/plugins/fs/fs_path.h"

#include "shell/support/base/utf8.h"

namespace orvel {
namespace fs {

bool has_parent_component(std::string_view path) {
  std::size_t i = 0;
  // Whole components are compared, so "a/.." matches and "a..b" does not. With "a/" the last round
  // starts at the very end and sees an empty component.
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    if (path.substr(i, j - i) == "..") return true;
    i = j + 1;
  }
  return false;
}

Expected<std::string> FsPath::to_path() const {
  if (const auto* plain = std::get_if<std::string>(&value)) return *plain;
  auto path = std::get<Url>(value).to_file_path();
  // URL parsing already removed ".." segments; a decoded path must still not hold one, nor a NUL.
  if (!path || path->find('\0') != std::string::npos || has_parent_component(*path)) {
    return unexpected(std::string(kUrlNotPathText));
  }
  return std::move(*path);
}

Expected<FsPath> decode_path_text(std::string_view text) {
  if (auto url = Url::parse(text); url && url->scheme().size() > 1) {
    return FsPath{std::move(*url)};
  }
  if (has_parent_component(text)) return unexpected(std::string(kTraversalText));
  return FsPath{std::string(text)};
}

Expected<FsPath> decode_path_header(const std::optional<std::string>& header) {
  if (!header) return unexpected(std::string("missing file path"));
  // Decoding comes before the checks, so "%2E%2E/a" is seen as "../a" and refused.
  std::string decoded = percent_decode(*header);
  if (!is_utf8(decoded)) return unexpected(std::string("path is not a valid UTF-8"));
  return decode_path_text(decoded);
}

bool is_visible_ascii(std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c != '\t' && (c < 32 || c > 126)) return false;
  }
  return true;
}

}  // namespace fs

Expected<fs::FsPath> ArgTraits<fs::FsPath>::from(const Json& v) {
  if (!v.is_string()) {
    return unexpected(json_type_error(v, "a string representing an file URL or a path"));
  }
  const auto& text = v.get_ref<const std::string&>();
  auto path = fs::decode_path_text(text);
  if (!path) {
    return unexpected("invalid value: " + describe_json_value(v) + ", expected " + path.error());
  }
  return path;
}

}  // namespace orvel
