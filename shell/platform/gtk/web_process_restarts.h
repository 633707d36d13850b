// What a web view does when its web process ends (a crash, the memory limit, a kill): load its
// page again, unless that has already happened too often lately, in which case it stops and
// the window shows a short error instead of a page that would only end again.
// Plain data, no GTK; the web view's owner keeps one per view. Main thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace orvel::platform::gtk {

class WebProcessRestarts {
 public:
  using Clock = std::chrono::steady_clock;
  // The ending that makes this many within the window is not followed by a reload.
  static constexpr std::size_t kMaxEnds = 3;
  static constexpr std::chrono::seconds kWindow{60};

  enum class Action { Reload, GiveUp };

  // Records an ending at `now` and says what to do about it. Once given up, it stays so.
  Action on_ended(Clock::time_point now);
  bool given_up() const { return given_up_; }

 private:
  std::deque<Clock::time_point> ends_;
  bool given_up_ = false;
};

}  // namespace orvel::platform::gtk
