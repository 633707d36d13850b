/*
 * Reads a write call into a WriteRequest and turns its options into the settings for opening the
 * file. read_write_request looks at the body first and then at the two headers, and the first
 * fault decides the error. The bytes of a raw body stay in the call, so content() needs that same
 * call again when the writing starts.
 */
#include "shell/plugins/fs/write_body.h"

#include <fcntl.h>

#include "shell/bridge/json_reader.h"
#include "shell/support/base/ascii.h"

namespace orvel::fs {

// The span owns nothing: it is valid only while this request and the call's body both live
// unchanged. With neither kind of content it is empty.
std::span<const std::uint8_t> WriteRequest::content(const CommandCall& call) const {
  if (from_array) return *from_array;
  if (const auto* raw = std::get_if<Bytes>(&call.body)) return *raw;
  return {};
}

Bytes bytes_of_array(const Json& array) {
  Bytes out;
  out.reserve(array.size());
  for (const Json& e : array) {
    // 300 is stored as 44 (300 & 0xFF). Elements such as -1, 1.5 or "a" are skipped, so the result
    // can be shorter than the array.
    if (e.is_number_unsigned()) {
      out.push_back(static_cast<std::uint8_t>(e.get<std::uint64_t>() & 0xFF));
    } else if (e.is_number_integer() && e.get<std::int64_t>() >= 0) {
      out.push_back(static_cast<std::uint8_t>(e.get<std::int64_t>() & 0xFF));
    }
  }
  return out;
}

std::optional<std::string> find_header(const Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    // The first match wins when a header is repeated.
    if (ascii_iequals(key, name)) return value;
  }
  return std::nullopt;
}

Expected<std::optional<WriteOptions>> parse_options_header(
    const std::optional<std::string>& header) {
  constexpr std::string_view kPrefix = "invalid options header: ";
  if (!header) return std::optional<WriteOptions>{};
  if (!is_visible_ascii(*header)) {
    return unexpected(std::string(kPrefix) + "it may hold only tabs and visible ASCII characters");
  }
  auto parsed = bridge::read_json(*header);
  if (!parsed) return unexpected(std::string(kPrefix) + parsed.error());
  auto options = ArgTraits<WriteOptions>::from(*parsed);
  if (!options) return unexpected(std::string(kPrefix) + options.error());
  return std::optional<WriteOptions>{std::move(*options)};
}

Expected<WriteRequest> read_write_request(const CommandCall& call) {
  WriteRequest request;
  if (const auto* json = std::get_if<Json>(&call.body)) {
    // Any other JSON, null and objects included, is refused. A raw body skips this block and
    // leaves from_array empty.
    if (!json->is_array()) return unexpected(std::string("unexpected invoke body"));
    request.from_array = bytes_of_array(*json);
  }
  auto path = decode_path_header(find_header(call.headers, "path"));
  if (!path) return unexpected(std::move(path).error());
  request.path = std::move(*path);
  auto options = parse_options_header(find_header(call.headers, "options"));
  if (!options) return unexpected(std::move(options).error());
  request.options = std::move(*options);
  return request;
}

WriteSettings write_settings(const std::optional<WriteOptions>& options) {
  WriteSettings settings;
  // Set ahead of the early return so that it holds with and without options: a link as the last
  // component makes the open fail.
  settings.open_flags = O_NOFOLLOW;
  if (!options) return settings;
  settings.append = options->append;
  // create_new outranks create: with both set, an existing file is an error.
  settings.creation = options->create_new ? Creation::Exclusive
                      : options->create   ? Creation::IfMissing
                                          : Creation::Never;
  settings.mode = static_cast<mode_t>(options->mode.value_or(0666) & 0777);
  return settings;
}

}  // namespace orvel::fs
