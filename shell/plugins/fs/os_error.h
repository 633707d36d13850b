// The file-system plugin's error texts: the system's (os_error_text, "text (os error N)"), a
// write that took nothing, and a failing path.
#pragma once

#include <string>
#include <string_view>

#include "shell/support/base/os_error.h"

namespace orvel::fs {

// Not an errno: a write that the system accepted without taking a byte.
inline constexpr int kWroteNothing = -1;

// The text of a failed write: "failed to write whole buffer" for kWroteNothing, else the
// system's.
inline std::string write_error_text(int err) {
  return err == kWroteNothing ? "failed to write whole buffer" : os_error_text(err);
}

// "{what}: {path} with error: {error}", for an errno or kWroteNothing.
inline std::string path_error(std::string_view what, std::string_view path, int err) {
  std::string out(what);
  out.append(": ").append(path).append(" with error: ").append(write_error_text(err));
  return out;
}

}  // namespace orvel::fs
