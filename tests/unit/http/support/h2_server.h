// Test support: Debian's nghttpd (nghttp2-server) serving a folder over TLS on loopback. It
// speaks HTTP/2 only (ALPN "h2"), so any answer from it was carried over HTTP/2.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "tests/unit/http/support/test_server.h"

namespace orvel::test {

inline constexpr const char* kNghttpdPath = "/usr/sbin/nghttpd";

// True when nghttpd is installed.
bool have_nghttpd();

class H2Server {
 public:
  // Serves the files of `root` on 127.0.0.1 with the certificate and key of `tls`; waits until
  // it listens (up() tells whether it does).
  H2Server(const std::string& root, const LocalServer::Tls& tls);
  ~H2Server();
  H2Server(const H2Server&) = delete;
  H2Server& operator=(const H2Server&) = delete;

  bool up() const;
  // "https://127.0.0.1:<port>" + path.
  std::string url(const std::string& path) const;

 private:
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace orvel::test
