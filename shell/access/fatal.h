// The access tables' own fatal stop, for a broken table found at run time.
#pragma once

#include <string_view>

namespace orvel {

// Writes `message` and a line feed to standard error and ends the process with exit code 101.
// Safe from any thread: no destructors or exit handlers run.
[[noreturn]] void access_fatal(std::string_view message);

}  // namespace orvel
