// The system error as the page reads it: its text, then " (os error N)".
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

namespace orvel::fs {

// Not an errno: a write that the system accepted without taking a byte.
inline constexpr int kWroteNothing = -1;

inline std::string os_error_text(int err) {
  if (err == kWroteNothing) return "failed to write whole buffer";
  char buf[256];
  const char* text = ::strerror_r(err, buf, sizeof buf);  // the GNU form returns the text
  return std::string(text) + " (os error " + std::to_string(err) + ")";
}

// "{what}: {path} with error: {error}"
inline std::string path_error(std::string_view what, std::string_view path, int err) {
  std::string out(what);
  out.append(": ").append(path).append(" with error: ").append(os_error_text(err));
  return out;
}

}  // namespace orvel::fs
