#include "shell/plugins/http/cookie_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "shell/support/base/os_error.h"
#include "shell/support/base/unique_fd.h"

namespace orvel::http_plugin {
namespace {

// A failure about the cookie file names it.
std::string file_error(const std::string& path, const std::string& error) {
  return "cookie file " + path + ": " + error;
}

Status<> make_folders(const std::string& folder) {
  const auto failed = [&](int err) {
    return unexpected("cache folder " + folder + ": " + os_error_text(err));
  };
  std::string partial;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = folder.find('/', pos + 1);
    partial = folder.substr(0, pos);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return failed(errno);
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return failed(errno);
  if (!S_ISDIR(st.st_mode)) return failed(ENOTDIR);
  return Ok{};
}

Status<> write_all(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(os_error_text(errno));
    }
    if (n == 0) return unexpected(std::string("failed to write whole buffer"));
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return Ok{};
}

bool is_link(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

Expected<std::string> open_cookie_file(const std::string& folder) {
  auto made = make_folders(folder);
  if (!made) return unexpected(std::move(made).error());
  std::string path = folder + "/" + kCookieFileName;
  // Never through a link: O_CREAT would make a dangling link's target. Never waiting: a pipe
  // in its place would hold the open until someone writes.
  UniqueFd f(::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  if (!f) {
    const int err = errno;
    if (err == ELOOP && is_link(path)) {
      std::fprintf(stderr,
                   "http: the cookie file %s is a symbolic link; it is left as it is and cookies "
                   "are kept in memory only\n",
                   path.c_str());
      return std::string();
    }
    return unexpected(file_error(path, os_error_text(err)));
  }
  struct stat st {};
  if (::fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::string();  // nothing to read
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(f.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::string();  // unreadable: an empty store, the file left as it is
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

Status<> replace_file(const std::string& path, const std::string& text) {
  // A link in the file's place stays as it is: renaming over it would replace it unseen. Looked
  // at before writing anything, and again just before the rename.
  if (is_link(path)) return unexpected(file_error(path, os_error_text(ELOOP)));
  std::string tmp = path + ".XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  UniqueFd f(::mkostemp(name.data(), O_CLOEXEC));  // mode 0600
  const bool made = static_cast<bool>(f);
  Status<> written = made ? write_all(f.get(), text) : Status<>(unexpected(os_error_text(errno)));
  if (written && ::fsync(f.get()) != 0) written = unexpected(os_error_text(errno));
  if (written && ::close(f.release()) != 0) written = unexpected(os_error_text(errno));
  if (written && is_link(path)) written = unexpected(os_error_text(ELOOP));
  if (written && ::rename(name.data(), path.c_str()) != 0)
    written = unexpected(os_error_text(errno));
  if (written) return Ok{};
  if (made) ::unlink(name.data());
  return unexpected(file_error(path, written.error()));
}

CookieSaver::CookieSaver(std::string path, Spawn spawn)
    : path_(std::move(path)), spawn_(std::move(spawn)) {}

void CookieSaver::request(std::string text) {
  std::lock_guard<std::mutex> guard(lock_);
  pending_ = std::move(text);  // an older text not yet written is dropped
  if (running_) return;
  running_ = true;
  spawn_([self = shared_from_this()] { self->drain(); });
}

void CookieSaver::drain() {
  for (;;) {
    std::string text;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (!pending_) {
        running_ = false;
        idle_.notify_all();
        return;
      }
      text = std::move(*pending_);
      pending_.reset();
    }
    (void)replace_file(path_, text);  // a failed write is ignored; the next save tries again
  }
}

bool CookieSaver::wait_idle(int timeout_ms) {
  std::unique_lock<std::mutex> guard(lock_);
  return idle_.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                        [&] { return !running_ && !pending_; });
}

}  // namespace orvel::http_plugin
