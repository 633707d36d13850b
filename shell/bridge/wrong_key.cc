/*
 * Limits what calls with a wrong launch key can cost, in two halves that share no state. report
 * either writes a line or raises a count, which write_summary later prints and resets; no timer is
 * involved, only the times passed in. hold keeps a queue of requests per web view, oldest at the
 * front.
 */
#include "shell/bridge/wrong_key.h"

#include <cstdio>
#include <string>

#include "shell/bridge/json_reader.h"
#include "shell/support/base/utf8.h"

namespace orvel::bridge {
namespace {

// A wrong key is named in full up to this length; longer ones are cut, with their length.
constexpr std::size_t kReportedKeyLimit = 256;

void write_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

WrongKeyCalls::~WrongKeyCalls() { write_summary(); }

void WrongKeyCalls::write_summary() {
  if (unlisted_ == 0) return;
  write_line("orvel: dropped " + std::to_string(unlisted_) +
             " more calls whose __ORVEL_INVOKE_KEY__ does not match this process's launch key "
             "(not listed one by one)\n");
  unlisted_ = 0;
}

void WrongKeyCalls::report(std::string_view received, Clock::time_point now) {
  if (now - window_start_ >= std::chrono::seconds(1)) {
    write_summary();
    window_start_ = now;
    lines_in_window_ = 0;
  }
  // Ten calls in a window get lines; the eleventh is only counted.
  if (lines_in_window_ >= kLinesPerSecond) {
    ++unlisted_;
    return;
  }
  ++lines_in_window_;
  // The cut may split a multi-byte character, so utf8_lossy has to run after it.
  std::string shown(received.substr(0, kReportedKeyLimit));
  std::string line = "orvel: dropped a call: its __ORVEL_INVOKE_KEY__ " +
                     dump_json(Json(utf8_lossy(std::move(shown))));
  if (received.size() > kReportedKeyLimit)
    line += " (cut, " + std::to_string(received.size()) + " bytes)";
  line += " does not match this process's launch key\n";
  write_line(line);
}

void WrongKeyCalls::hold(platform::Platform& platform,
                         std::shared_ptr<platform::SchemeRequest> request) {
  // Queues of closed web views are pruned only here, so they last until the next hold.
  std::erase_if(open_, [&](const auto& entry) { return !platform.webview_exists(entry.first); });
  auto& open = open_[request->webview()];
  open.push_back(std::move(request));
  // With 64 held, the newcomer makes 65 and the front one is abandoned.
  if (open.size() > kOpenPerWebView) {
    open.front()->abandon();
    open.pop_front();
  }
}

std::size_t WrongKeyCalls::open_requests(platform::WebViewId view) const {
  auto it = open_.find(view);
  return it == open_.end() ? 0 : it->second.size();
}

}  // namespace orvel::bridge
