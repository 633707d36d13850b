// A one-shot cancel signal for a request: fire() from any thread ends the request's send or
// body read that is waiting, and every later one, with a Canceled error.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orvel::http {

class CancelSignal {
 public:
  CancelSignal() : state_(std::make_shared<State>()) {}

  // Any thread; further calls do nothing. Runs the listeners on the calling thread.
  void fire();
  bool fired() const noexcept { return state_->fired.load(std::memory_order_acquire); }

  // Any thread: `listener` runs once when the signal fires, at once when it has fired. It must
  // be quick (the client's listeners hand the cancel to the network thread).
  void on_fire(std::function<void()> listener) const;

 private:
  struct State {
    std::atomic<bool> fired{false};
    std::mutex lock;
    std::vector<std::function<void()>> listeners;
  };
  std::shared_ptr<State> state_;  // copies share one signal
};

}  // namespace orvel::http
