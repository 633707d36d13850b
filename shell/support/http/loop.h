// The one thread on which the HTTP client runs every transfer: a curl multi handle driven by
// curl_multi_poll and woken by curl_multi_wakeup when another thread hands it work. A request
// that waits on the network is a socket in this loop's poll, not a thread of its own.
//
// Work reaches the loop as jobs. A job runs on the loop thread with `live` true; once the loop
// has shut down it runs at once on the posting thread with `live` false, so that whatever the
// job owes an answer to is still answered.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "shell/support/http/curl_handles.h"

namespace orvel::http {

namespace detail {
class Transfer;
}

class Loop {
 public:
  using Job = std::function<void(bool live)>;

  // The process's loop, started on first use; it runs until the process ends. Any thread.
  static const std::shared_ptr<Loop>& shared();
  // A loop of its own, running until shut_down() (tests).
  static std::shared_ptr<Loop> create();
  ~Loop();
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  // Any thread.
  void post(Job job);
  void post_after(std::chrono::milliseconds delay, Job job);
  // Any thread but the loop's: ends every transfer still running (each hears Canceled), runs
  // the jobs and timers still waiting with `live` false, and ends the thread. Runs once.
  void shut_down();
  // Stops the thread and leaves everything as it is: nothing more runs, nothing is answered.
  // For the end of the process.
  void halt();
  bool on_loop_thread() const { return std::this_thread::get_id() == thread_id_; }
  // Transfers in the loop's multi handle. Any thread.
  std::size_t running() const;

  // Loop thread, for the client's transfers.
  CURLM* multi() const { return multi_.get(); }
  void attach(std::shared_ptr<detail::Transfer> transfer);
  void detach(detail::Transfer* transfer);
  // The transfer is looked at once curl's current round of work is over.
  void mark(std::weak_ptr<detail::Transfer> transfer);

 private:
  Loop();
  void run();
  void run_round();
  void close();
  int poll_timeout_ms();

  using Clock = std::chrono::steady_clock;
  mutable std::mutex lock_;
  std::deque<Job> jobs_;
  std::multimap<Clock::time_point, Job> timers_;
  bool stopping_ = false;
  bool closed_ = false;
  bool halting_ = false;
  std::size_t running_ = 0;

  detail::MultiHandle multi_;
  std::thread thread_;
  std::thread::id thread_id_;
  // Loop thread only.
  std::unordered_map<detail::Transfer*, std::shared_ptr<detail::Transfer>> attached_;
  std::vector<std::weak_ptr<detail::Transfer>> marked_;
};

}  // namespace orvel::http
