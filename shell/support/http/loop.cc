#include "shell/support/http/loop.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>

#include "shell/support/http/transfer.h"

namespace orvel::http {
namespace {

// How long the loop sleeps when neither curl nor a timer wants it sooner; posts wake it at once.
constexpr int kIdlePollMs = 10'000;

}  // namespace

const std::shared_ptr<Loop>& Loop::shared() {
  // Lives until the process ends. At exit its thread stops first, so that it does not run on
  // while the process tears down what transfers use (OpenSSL, static objects); the calls still
  // waiting then are left unanswered with the rest of the process.
  static const auto* loop = [] {
    auto* made = new std::shared_ptr<Loop>(create());
    std::atexit([] { shared()->halt(); });
    return made;
  }();
  return *loop;
}

std::shared_ptr<Loop> Loop::create() {
  std::shared_ptr<Loop> loop(new Loop());
  loop->thread_ = std::thread([raw = loop.get()] { raw->run(); });
  loop->thread_id_ = loop->thread_.get_id();
  return loop;
}

Loop::Loop() {
  if (!detail::curl_ready()) {
    std::fputs("libcurl could not be initialised\n", stderr);
    std::abort();
  }
  multi_.reset(curl_multi_init());
  if (!multi_) {
    std::fputs("curl_multi_init failed\n", stderr);
    std::abort();
  }
}

Loop::~Loop() {
  if (thread_.joinable() && !on_loop_thread()) shut_down();
  if (thread_.joinable()) thread_.detach();
}

void Loop::post(Job job) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!closed_) {
      jobs_.push_back(std::move(job));
      curl_multi_wakeup(multi_.get());
      return;
    }
  }
  job(false);
}

void Loop::post_after(std::chrono::milliseconds delay, Job job) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!closed_) {
      timers_.emplace(Clock::now() + delay, std::move(job));
      curl_multi_wakeup(multi_.get());
      return;
    }
  }
  job(false);
}

void Loop::halt() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_) return;
    stopping_ = true;
    halting_ = true;
    curl_multi_wakeup(multi_.get());
  }
  if (thread_.joinable() && !on_loop_thread()) thread_.join();
}

void Loop::shut_down() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_) return;
    stopping_ = true;
    curl_multi_wakeup(multi_.get());
  }
  if (thread_.joinable()) thread_.join();
}

std::size_t Loop::running() const {
  std::lock_guard<std::mutex> guard(lock_);
  return running_;
}

void Loop::attach(std::shared_ptr<detail::Transfer> transfer) {
  detail::Transfer* key = transfer.get();
  attached_.emplace(key, std::move(transfer));
  std::lock_guard<std::mutex> guard(lock_);
  running_ = attached_.size();
}

void Loop::detach(detail::Transfer* transfer) {
  // The map's reference may be the last one: the transfer goes once this returns.
  auto it = attached_.find(transfer);
  if (it == attached_.end()) return;
  std::shared_ptr<detail::Transfer> keep = std::move(it->second);
  attached_.erase(it);
  {
    std::lock_guard<std::mutex> guard(lock_);
    running_ = attached_.size();
  }
  keep.reset();
}

void Loop::mark(std::weak_ptr<detail::Transfer> transfer) {
  marked_.push_back(std::move(transfer));
}

int Loop::poll_timeout_ms() {
  if (!marked_.empty()) return 0;  // noticed outside a round: looked at in the next one
  std::lock_guard<std::mutex> guard(lock_);
  if (!jobs_.empty() || stopping_) return 0;
  if (timers_.empty()) return kIdlePollMs;
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(timers_.begin()->first - Clock::now());
  if (wait.count() <= 0) return 0;
  return wait.count() < kIdlePollMs ? static_cast<int>(wait.count()) : kIdlePollMs;
}

void Loop::run_round() {
  std::deque<Job> jobs;
  std::vector<Job> due;
  {
    std::lock_guard<std::mutex> guard(lock_);
    jobs.swap(jobs_);
    const auto now = Clock::now();
    while (!timers_.empty() && timers_.begin()->first <= now) {
      due.push_back(std::move(timers_.begin()->second));
      timers_.erase(timers_.begin());
    }
  }
  for (Job& job : jobs) job(true);
  for (Job& job : due) job(true);

  int still_running = 0;
  curl_multi_perform(multi_.get(), &still_running);
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi_.get(), &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    char* owner = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &owner);
    if (owner != nullptr) reinterpret_cast<detail::Transfer*>(owner)->finished(msg->data.result);
  }
  // What curl's callbacks noticed (a head, body data, an end) is acted on here, outside them.
  std::vector<std::weak_ptr<detail::Transfer>> marked;
  marked.swap(marked_);
  for (auto& weak : marked) {
    if (auto t = weak.lock()) t->service();
  }
}

void Loop::run() {
  pthread_setname_np(pthread_self(), "http loop");
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (stopping_) break;
    }
    run_round();
    curl_multi_poll(multi_.get(), nullptr, 0, poll_timeout_ms(), nullptr);
  }
  bool halting = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    halting = halting_;
  }
  if (!halting) close();
}

// Loop thread, at the end: every transfer still attached ends with Canceled and every job
// still waiting runs with `live` false; jobs posted from now on run where they are posted.
void Loop::close() {
  std::deque<Job> jobs;
  std::multimap<Clock::time_point, Job> timers;
  {
    std::lock_guard<std::mutex> guard(lock_);
    closed_ = true;
    jobs.swap(jobs_);
    timers.swap(timers_);
  }
  while (!attached_.empty()) {
    std::shared_ptr<detail::Transfer> t = attached_.begin()->second;
    t->cancel();  // detaches it
    detach(t.get());
  }
  for (Job& job : jobs) job(false);
  for (auto& [when, job] : timers) job(false);
  marked_.clear();
}

}  // namespace orvel::http
