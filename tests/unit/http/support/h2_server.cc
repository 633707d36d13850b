#include "tests/unit/http/support/h2_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace orvel::test {
namespace {

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A port that was free a moment ago (nghttpd takes no port 0).
std::uint16_t free_port() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(0);
  socklen_t len = sizeof a;
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (s >= 0) close(s);
    return 0;
  }
  close(s);
  return ntohs(a.sin_port);
}

bool listening(std::uint16_t port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in a = loopback(port);
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

}  // namespace

bool have_nghttpd() { return access(kNghttpdPath, X_OK) == 0; }

H2Server::H2Server(const std::string& root, const LocalServer::Tls& tls) : port_(free_port()) {
  if (port_ == 0) return;
  std::vector<std::string> argv = {kNghttpdPath,          "-d",    root,    "--address=127.0.0.1",
                                   std::to_string(port_), tls.key, tls.cert};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  if (posix_spawn(&pid_, kNghttpdPath, nullptr, nullptr, args.data(), environ) != 0) pid_ = -1;
  for (int i = 0; i < 100 && pid_ > 0 && !listening(port_); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

H2Server::~H2Server() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

bool H2Server::up() const { return pid_ > 0 && listening(port_); }

std::string H2Server::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace orvel::test
