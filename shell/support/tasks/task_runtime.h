// The shell's one shared pool of worker threads for asynchronous commands, created on first
// use. Tasks are detached: nothing waits for them and nothing cancels them. Blocking work (file
// reads and writes, waiting for a dialog or the desktop) goes to spawn_blocking, which runs on
// extra threads so that it never starves the workers. Nothing waits on the network here: the
// HTTP client's transfers all run on its own network thread (shell/support/http/loop.h), so
// that no number of stalled servers can take the threads the file commands need.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/support/base/expected.h"

namespace orvel {

// The worker count for a value of ORVEL_WORKER_THREADS: the number of processors when unset,
// the value when it is a positive decimal number, an error text otherwise.
Expected<std::size_t> worker_count_from(const char* value, std::size_t processors);

class TaskRuntime {
 public:
  using Task = std::function<void()>;

  // The shared runtime; created on first use. Its worker count comes from the environment
  // variable ORVEL_WORKER_THREADS; zero or an invalid value stops the process.
  static TaskRuntime& shared();

  explicit TaskRuntime(std::size_t workers);
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // Any thread.
  void spawn(Task task);
  void spawn_blocking(Task task);

  std::size_t workers() const { return workers_.size(); }

 private:
  struct Queue {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<Task> tasks;
    bool stopping = false;
    std::size_t idle = 0;
    std::size_t live = 0;  // elastic threads still running
  };
  static void work(Queue& q, bool elastic);
  static void run_task(Task& task);

  Queue pool_;
  Queue blocking_;
  std::vector<std::thread> workers_;
};

}  // namespace orvel
