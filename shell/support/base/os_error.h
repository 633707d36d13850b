// The system's errors as the page and the logs read them. Any thread.
#pragma once

#include <string>

namespace orvel {

// The system's description of an error number, then " (os error N)":
// "No such file or directory (os error 2)". An unknown number reads "Unknown error N (os error N)".
std::string os_error_text(int error_number);

}  // namespace orvel
