// Writing a whole buffer to a file, the way download_file stores a body.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "shell/support/base/expected.h"
#include "shell/support/base/unique_fd.h"

namespace orvel::program {

// Opens `path` for writing (created with mode 0666 before the umask when missing), puts every
// byte in place of its contents in as few calls as the system allows, and closes it. All or
// nothing, in the file itself (shell/plugins/fs/replace_file.h): a failure leaves an existing
// file's old bytes and removes a file this call created. The error is the system's text
// followed by " (os error N)", or "failed to write whole buffer" when a write accepts nothing.
// Blocking; any thread.
orvel::Status<std::string> write_whole_file(const std::string& path,
                                            std::span<const std::uint8_t> bytes);

// The same with the first `size` bytes of the regular file open as `source` as the new contents.
orvel::Status<std::string> write_whole_file_from(const std::string& path, int source,
                                                 std::uint64_t size);

// An unnamed file open for reading and writing, to hold a body until it replaces the file at
// `path`: in that file's folder where the file system allows (so that the copy can share
// blocks), else in the temporary folder. It is gone once closed. Space for `expected` bytes is
// taken at once where the file system can, so that a body which cannot be stored fails before
// it is read. The error is the system's text. Blocking; any thread.
orvel::Expected<orvel::UniqueFd, std::string> open_spool(const std::string& path,
                                                         std::uint64_t expected);

}  // namespace orvel::program
