// A one-shot cancel signal for a request: fire() from any thread ends the request's send or
// body read that is waiting, and every later one, with a Canceled error.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

namespace orvel::http {

namespace detail {
class Transfer;
}

class CancelSignal {
 public:
  CancelSignal() : state_(std::make_shared<State>()) {}

  // Any thread; further calls do nothing.
  void fire();
  bool fired() const noexcept { return state_->fired.load(std::memory_order_acquire); }

 private:
  friend class detail::Transfer;
  struct State {
    std::atomic<bool> fired{false};
    std::mutex lock;
    void* waiting = nullptr;  // the curl multi handle a transfer is polling, if any
  };
  std::shared_ptr<State> state_;  // copies share one signal
};

}  // namespace orvel::http
