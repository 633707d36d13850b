// HTTP/2 for real: Debian's nghttpd (h2 only, over TLS) serves a folder on loopback, and the
// client that fetch and download_file share reads a response head and a streamed body from it.
// nghttpd speaks nothing but HTTP/2, so an answer at all proves the protocol.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "shell/support/http/client.h"
#include "tests/unit/http/support/test_server.h"

extern char** environ;

namespace orvel::http {
namespace {

constexpr const char* kNghttpd = "/usr/sbin/nghttpd";

std::uint16_t free_port() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

bool listening(std::uint16_t port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

class H2Server {
 public:
  H2Server(const std::string& root, const testing::LocalServer::Tls& tls) : port_(free_port()) {
    std::vector<std::string> argv = {
        kNghttpd, "-d", root, "--address=127.0.0.1", std::to_string(port_), tls.key, tls.cert};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawn(&pid_, kNghttpd, nullptr, nullptr, args.data(), environ) != 0) pid_ = -1;
    for (int i = 0; i < 100 && pid_ > 0 && !listening(port_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~H2Server() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }
  bool up() const { return pid_ > 0 && listening(port_); }

 private:
  std::uint16_t port_;
  pid_t pid_ = -1;
};

TEST(Http2, HeadAndStreamedBodyFromAnH2OnlyServer) {
  if (access(kNghttpd, X_OK) != 0) GTEST_SKIP() << "nghttpd (nghttp2-server) is not installed";
  testing::ScopedEnv no_proxy("HTTPS_PROXY", std::nullopt), no_all("ALL_PROXY", std::nullopt);
  testing::TempDir root;
  std::string body(300000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i % 251);
  std::ofstream(root.file("big.bin"), std::ios::binary) << body;
  auto tls = testing::make_test_certificate();
  H2Server server(root.path(), tls);
  ASSERT_TRUE(server.up());

  ClientOptions options;
  options.trust_override_pem = testing::read_file(tls.cert);
  auto client = HttpClient::create(std::move(options));
  ASSERT_TRUE(client);
  auto response = client->get(server.url("/big.bin")).send();
  ASSERT_TRUE(response) << response.error().to_string() << " " << response.error().cause;
  EXPECT_EQ(response->status(), 200);
  bool nghttpd_answered = false;
  for (const auto& h : response->headers()) {
    nghttpd_answered |= h.name == "server" && h.value.starts_with("nghttpd");
  }
  EXPECT_TRUE(nghttpd_answered);
  std::string got;
  for (;;) {
    auto piece = response->next_chunk();
    ASSERT_TRUE(piece) << piece.error().to_string();
    if (!*piece) break;
    got.append((*piece)->begin(), (*piece)->end());
  }
  EXPECT_EQ(got, body);
}

}  // namespace
}  // namespace orvel::http
