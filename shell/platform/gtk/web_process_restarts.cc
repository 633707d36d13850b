/*
 * Keeps the endings of the last minute, oldest first: after endings at 0 and 30 seconds, one at 59
 * gives up, one at 60 reloads.
 */
#include "shell/platform/gtk/web_process_restarts.h"

namespace orvel::platform::gtk {

WebProcessRestarts::Action WebProcessRestarts::on_ended(Clock::time_point now) {
  if (given_up_) return Action::GiveUp;
  while (!ends_.empty() && now - ends_.front() >= kWindow) ends_.pop_front();
  ends_.push_back(now);
  if (ends_.size() >= kMaxEnds) {
    given_up_ = true;
    ends_.clear();
    return Action::GiveUp;
  }
  return Action::Reload;
}

}  // namespace orvel::platform::gtk
