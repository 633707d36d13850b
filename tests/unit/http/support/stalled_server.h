// A loopback server that accepts every connection and never answers: each request sent to it
// waits on the network until the client gives up. For tests and benchmarks of many stalled
// requests at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace orvel::test {

class StalledServer {
 public:
  // Listens on 127.0.0.1 (a free port) and accepts on a thread of its own. Aborts the test
  // program when it cannot listen.
  StalledServer();
  ~StalledServer();
  StalledServer(const StalledServer&) = delete;
  StalledServer& operator=(const StalledServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path) const;
  // Connections accepted so far (each stays open until the server goes).
  std::size_t accepted() const { return accepted_.load(); }

 private:
  void run();

  int listener_ = -1;
  int stop_ = -1;  // eventfd that ends the accepting thread
  std::uint16_t port_ = 0;
  std::atomic<std::size_t> accepted_{0};
  std::vector<int> connections_;  // the accepting thread's, until it has ended
  std::thread thread_;
};

// Raises this process's descriptor soft limit to `wanted` (at most the hard limit); whether it
// now allows that many.
bool allow_descriptors(std::size_t wanted);

}  // namespace orvel::test
