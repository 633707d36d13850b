#include "shell/plugins/http/cookie_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

namespace orvel::http_plugin {
namespace {

std::string os_error(int err) {
  return std::system_category().message(err) + " (os error " + std::to_string(err) + ")";
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

Status<> make_folders(const std::string& folder) {
  std::string partial;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = folder.find('/', pos + 1);
    partial = folder.substr(0, pos);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
      return unexpected(os_error(errno));
    }
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return unexpected(os_error(errno));
  if (!S_ISDIR(st.st_mode)) return unexpected(os_error(ENOTDIR));
  return Ok{};
}

Status<> write_all(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(os_error(errno));
    }
    if (n == 0) return unexpected(std::string("failed to write whole buffer"));
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return Ok{};
}

}  // namespace

Expected<std::string> open_cookie_file(const std::string& folder) {
  auto made = make_folders(folder);
  if (!made) return unexpected(std::move(made).error());
  std::string path = folder + "/" + kCookieFileName;
  Fd f;
  f.fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  if (f.fd < 0) return unexpected(os_error(errno));
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(f.fd, buf, sizeof buf);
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
  std::string tmp = path + ".XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  Fd f;
  f.fd = ::mkostemp(name.data(), O_CLOEXEC);  // mode 0600
  if (f.fd < 0) return unexpected(os_error(errno));
  auto written = write_all(f.fd, text);
  if (written && ::fsync(f.fd) != 0) written = unexpected(os_error(errno));
  if (written && ::close(std::exchange(f.fd, -1)) != 0) written = unexpected(os_error(errno));
  if (written && ::rename(name.data(), path.c_str()) != 0) written = unexpected(os_error(errno));
  if (!written) ::unlink(name.data());
  return written;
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
