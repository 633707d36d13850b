/*
 * Writes a last message, then ends the process without returning.
 */
#include "shell/access/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace orvel {

void access_fatal(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  // _Exit may leave stdio buffers unflushed.
  std::fflush(stderr);
  std::_Exit(101);
}

}  // namespace orvel
