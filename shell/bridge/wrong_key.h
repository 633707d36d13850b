// What the bridge keeps of calls dropped for a wrong launch key. Such a call is never answered;
// a page (or a frame of it, which needs no key to try) may send any number of them, so both the
// standard-error lines and the unanswered requests held open are bounded:
// - at most kLinesPerSecond lines name a received key in any one second; the calls beyond them
//   are counted and summed up in one line when the next second's first call arrives, or when
//   the bridge goes away;
// - at most kOpenPerWebView scheme requests per web view are held open unanswered; beyond that
//   the oldest is ended as a failed load (the page sees a network error, never an answer).
// Main thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string_view>

#include "shell/platform/platform.h"

namespace orvel::bridge {

class WrongKeyCalls {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kLinesPerSecond = 10;
  static constexpr std::size_t kOpenPerWebView = 64;

  WrongKeyCalls() = default;
  ~WrongKeyCalls();  // writes the summary line of calls not yet reported
  WrongKeyCalls(const WrongKeyCalls&) = delete;
  WrongKeyCalls& operator=(const WrongKeyCalls&) = delete;

  // One line on standard error for the dropped call, or a count toward the summary line. The
  // expected key is never written.
  void report(std::string_view received, Clock::time_point now = Clock::now());

  // Holds a dropped scheme request open; ends the oldest of its web view beyond the bound, and
  // lets go of the requests of web views that no longer exist.
  void hold(platform::Platform& platform, std::shared_ptr<platform::SchemeRequest> request);

  // Requests held open for the web view (for tests).
  std::size_t open_requests(platform::WebViewId view) const;

 private:
  void write_summary();

  Clock::time_point window_start_{};
  std::size_t lines_in_window_ = 0;
  std::uint64_t unlisted_ = 0;
  std::map<platform::WebViewId, std::deque<std::shared_ptr<platform::SchemeRequest>>> open_;
};

}  // namespace orvel::bridge
