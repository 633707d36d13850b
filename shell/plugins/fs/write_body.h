// The request of write_file and write_text_file: the content in the raw body (or a JSON array
// of byte values), the path and the options in the request headers `path` and `options`.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "shell/core/command.h"
#include "shell/plugins/fs/fs_path.h"
#include "shell/plugins/fs/options.h"
#include "shell/plugins/fs/replace_file.h"

namespace orvel::fs {

struct WriteRequest {
  FsPath path;
  std::optional<WriteOptions> options;
  // The bytes of a JSON-array body; a raw body is not copied (see content()).
  std::optional<Bytes> from_array;

  // The bytes to write: the raw body itself, or from_array.
  std::span<const std::uint8_t> content(const CommandCall& call) const;
};

// The elements of a JSON array that are non-negative integers, each modulo 256.
Bytes bytes_of_array(const Json& array);

// The header of that name, compared without case.
std::optional<std::string> find_header(const Headers& headers, std::string_view name);

// The `options` header as write options: nothing when absent. A header that holds anything but
// tabs and bytes 32 to 126, is no JSON, or is no write-options record (a member of the wrong
// type) is refused with "invalid options header: " and what is wrong with it, so that a call
// meant to append never truncates instead.
Expected<std::optional<WriteOptions>> parse_options_header(
    const std::optional<std::string>& header);

// "unexpected invoke body", then the `path` header's texts, then the `options` header's.
Expected<WriteRequest> read_write_request(const CommandCall& call);

// How the options open and write the file: without options create when missing and replace. A
// new file's mode keeps only the permission bits (no setuid, setgid or sticky bit); the umask
// applies as it does to every new file.
WriteSettings write_settings(const std::optional<WriteOptions>& options);

}  // namespace orvel::fs
