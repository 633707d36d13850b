// Writing a whole buffer to a file, the way download_file stores a body.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "shell/support/base/expected.h"

namespace orvel::program {

// Opens `path` for writing (created with mode 0666 before the umask when missing), puts every
// byte in place of its contents in as few calls as the system allows, and closes it. All or
// nothing, in the file itself (shell/plugins/fs/replace_file.h): a failure leaves an existing
// file's old bytes and removes a file this call created. The error is the system's text
// followed by " (os error N)", or "failed to write whole buffer" when a write accepts nothing.
// Blocking; any thread.
orvel::Status<std::string> write_whole_file(const std::string& path,
                                            std::span<const std::uint8_t> bytes);

}  // namespace orvel::program
