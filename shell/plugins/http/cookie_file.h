// The cookie file ".cookies" in the application's cache folder: created (mode 0600) at plugin
// start, read into the store, and rewritten after every response that changed the store. A
// write goes to a temporary file in the same folder that is renamed over ".cookies", so the
// file is always either the old or the new text, never a truncated one. A symbolic link in the
// file's place is never followed and never replaced: the store then lives in memory only.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "shell/support/base/expected.h"

namespace orvel::http_plugin {

inline constexpr const char* kCookieFileName = ".cookies";

// Creates the folder (with its parents, mode 0777 before the umask) and an empty cookie file
// when missing, then reads the file. An error text naming the folder or the file ("cookie file
// PATH: Permission denied (os error 13)") when it cannot be made or opened. A file that cannot
// be read, or is no regular file, gives an empty text. A symbolic link in the file's place gives
// an empty text and one line on standard error, and is left as it is. Blocking; used once at
// start.
Expected<std::string> open_cookie_file(const std::string& folder);

// Replaces the file at `path` with `text`: a temporary file beside it (0600), written whole,
// flushed, then renamed over it. On failure nothing is changed, and the error names the file
// ("cookie file PATH: " and the system's text); a symbolic link at `path` is a failure
// ("Too many levels of symbolic links (os error 40)"). Blocking.
Status<> replace_file(const std::string& path, const std::string& text);

// Writes the cookie file in the background. Requests made while a write runs are folded
// together: only the newest text is written next. Any thread.
class CookieSaver : public std::enable_shared_from_this<CookieSaver> {
 public:
  using Spawn = std::function<void(std::function<void()>)>;
  // spawn: runs a blocking job on another thread. Made with std::make_shared.
  CookieSaver(std::string path, Spawn spawn);

  void request(std::string text);
  // Blocks until no write is pending or running; true when that happened within `timeout_ms`.
  bool wait_idle(int timeout_ms);

  const std::string& path() const { return path_; }

 private:
  void drain();

  std::string path_;
  Spawn spawn_;
  std::mutex lock_;
  std::condition_variable idle_;
  std::optional<std::string> pending_;
  bool running_ = false;
};

}  // namespace orvel::http_plugin
