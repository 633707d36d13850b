/*
 * Runs tasks from two queues: pool_ is served by a fixed set of threads, blocking_ by threads
 * started on demand that end after an idle spell. Both kinds of thread run work, which takes tasks
 * from the front of its queue and hands them to run_task with the queue's lock released, so a task
 * may itself spawn more. The destructor sets both stop flags, and a thread then ends once it finds
 * its queue empty.
 */
#include "shell/support/tasks/task_runtime.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "shell/support/base/decimal.h"

namespace orvel {
namespace {
constexpr std::size_t kMaxBlockingThreads = 512;
constexpr auto kBlockingIdle = std::chrono::seconds(10);
}  // namespace

Expected<std::size_t> worker_count_from(const char* value, std::size_t processors) {
  // hardware_concurrency may report 0 when the count is unknown; that gives one worker.
  if (value == nullptr) return processors == 0 ? std::size_t{1} : processors;
  const std::string text(value);
  // Nine digits reach 999999999 at most, which fits 32 bits; a longer text is refused without
  // parsing it.
  const auto parsed = text.size() > 9 ? std::nullopt : parse_decimal_u32(text);
  if (!parsed)
    return unexpected("ORVEL_WORKER_THREADS must be a positive number, found \"" + text + "\"");
  const std::size_t n = *parsed;
  if (n == 0) return unexpected(std::string("ORVEL_WORKER_THREADS must be greater than 0"));
  return n;
}

TaskRuntime& TaskRuntime::shared() {
  static TaskRuntime* runtime = [] {
    auto n =
        worker_count_from(std::getenv("ORVEL_WORKER_THREADS"), std::thread::hardware_concurrency());
    if (!n) {
      std::fprintf(stderr, "%s\n", n.error().c_str());
      std::_Exit(101);
    }
    return new TaskRuntime(*n);  // lives until the process ends
  }();
  return *runtime;
}

TaskRuntime::TaskRuntime(std::size_t workers) {
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(pool_, false); });
}

TaskRuntime::~TaskRuntime() {
  for (Queue* q : {&pool_, &blocking_}) {
    std::lock_guard<std::mutex> guard(q->lock);
    q->stopping = true;
    q->ready.notify_all();
  }
  // The workers are joined first: they drain pool_, and a task there may still call
  // spawn_blocking. Waiting for live to reach 0 afterwards covers a thread started that way.
  for (auto& t : workers_) t.join();
  std::unique_lock<std::mutex> guard(blocking_.lock);
  blocking_.ready.wait(guard, [&] { return blocking_.live == 0; });
}

void TaskRuntime::spawn(Task task) {
  std::lock_guard<std::mutex> guard(pool_.lock);
  pool_.tasks.push_back(std::move(task));
  pool_.ready.notify_one();
}

void TaskRuntime::spawn_blocking(Task task) {
  std::lock_guard<std::mutex> guard(blocking_.lock);
  blocking_.tasks.push_back(std::move(task));
  // idle still counts a thread that was notified but has not woken yet, so it is compared with the
  // queue's length: with one idle thread and two queued tasks, another thread is started. At the
  // thread limit the task stays queued until a running thread gets to it.
  if (blocking_.idle >= blocking_.tasks.size() || blocking_.live >= kMaxBlockingThreads) {
    blocking_.ready.notify_one();
    return;
  }
  // Elastic threads end by themselves after an idle spell; the destructor waits for them.
  ++blocking_.live;
  std::thread([this] { work(blocking_, true); }).detach();
}

void TaskRuntime::work(Queue& q, bool elastic) {
  for (;;) {
    Task task;
    {
      std::unique_lock<std::mutex> guard(q.lock);
      ++q.idle;
      bool got = true;
      if (elastic) {
        got =
            q.ready.wait_for(guard, kBlockingIdle, [&] { return q.stopping || !q.tasks.empty(); });
      } else {
        q.ready.wait(guard, [&] { return q.stopping || !q.tasks.empty(); });
      }
      --q.idle;
      if (!got || q.tasks.empty()) {  // idle too long, or stopping with nothing left
        // A timeout leads here with an empty queue, so no task is left behind. live drops under
        // the lock spawn_blocking takes, so the two cannot disagree on who is still running.
        if (elastic && --q.live == 0) q.ready.notify_all();
        return;
      }
      task = std::move(q.tasks.front());
      q.tasks.pop_front();
    }
    run_task(task);
  }
}

void TaskRuntime::run_task(Task& task) {
  // A task that throws has broken an invariant; the process stops as on any panic, rather than
  // through std::terminate with a pool thread half-way through its queue.
  try {
    task();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "a task panicked: %s\n", e.what());
    std::fflush(stderr);
    std::_Exit(101);
  } catch (...) {
    std::fputs("a task panicked\n", stderr);
    std::fflush(stderr);
    std::_Exit(101);
  }
}

}  // namespace orvel
