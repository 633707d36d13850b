// Test support: the loopback server of test_server.py in a child process, a throwaway TLS
// certificate made with openssl, scoped environment variables and a scope without proxies.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvel::test {

class LocalServer {
 public:
  struct Tls {
    std::string cert;
    std::string key;
  };
  // Starts the server and waits until it listens. Aborts the test program when it cannot.
  enum class Mode { Http, Proxy, Hello };
  explicit LocalServer(std::optional<Tls> tls = std::nullopt, Mode mode = Mode::Http);
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" + path (https when started with TLS).
  std::string url(const std::string& path) const;
  // The next line the server printed (Hello mode reports the ClientHello this way).
  std::string next_line();

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::uint16_t port_ = 0;
  bool tls_ = false;
};

// Runs a program (no shell) and waits for it; its exit status, or -1.
int run_program(const std::vector<std::string>& argv);

// A self-signed certificate for 127.0.0.1 in a fresh temporary folder.
LocalServer::Tls make_test_certificate();

// A fresh empty folder under the system's temporary folder, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
bool exists(const std::string& path);

// Sets (or, with nullopt, unsets) an environment variable until the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// The proxy variables of the machine running the tests unset until the end of the scope, so
// that they do not leak into tests of the HTTP client (which reads them).
class ScopedNoProxies {
 private:
  ScopedEnv env_[9] = {{"HTTP_PROXY", std::nullopt},    {"http_proxy", std::nullopt},
                       {"HTTPS_PROXY", std::nullopt},   {"https_proxy", std::nullopt},
                       {"ALL_PROXY", std::nullopt},     {"all_proxy", std::nullopt},
                       {"NO_PROXY", std::nullopt},      {"no_proxy", std::nullopt},
                       {"REQUEST_METHOD", std::nullopt}};
};

}  // namespace orvel::test
