#include "shell/support/base/os_error.h"

#include <cstring>

namespace orvel {

std::string os_error_text(int error_number) {
  char buffer[256];
  // The GNU strerror_r: it returns the text, in the buffer or a static one.
  const char* text = ::strerror_r(error_number, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace orvel
