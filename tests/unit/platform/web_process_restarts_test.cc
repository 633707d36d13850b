// When a web view's page comes back after its web process ended, and when it stops trying.
#include "shell/platform/gtk/web_process_restarts.h"

#include <gtest/gtest.h>

namespace orvel::platform::gtk {
namespace {

using Action = WebProcessRestarts::Action;
using std::chrono::seconds;

// The window leaves out its far edge. Ends at 0, 10 and 59 give up on the third, 59 seconds after
// the first, while 0, 30 and 60 still reload because the third end comes a full 60 seconds after
// the first.
TEST(WebProcessRestarts, ReloadsUntilThreeEndsWithinAMinute) {
  // The times are made up and passed in, so no case waits for a real clock.
  const auto t0 = WebProcessRestarts::Clock::time_point{} + seconds(1000);
  struct Case {
    const char* name;
    std::vector<int> at;  // seconds after t0
    std::vector<Action> want;
  } cases[] = {
      {"one end", {0}, {Action::Reload}},
      {"three within a minute", {0, 10, 59}, {Action::Reload, Action::Reload, Action::GiveUp}},
      {"three at once", {0, 0, 0}, {Action::Reload, Action::Reload, Action::GiveUp}},
      {"spread over more than a minute",
       {0, 30, 60, 90, 120, 150},
       {Action::Reload, Action::Reload, Action::Reload, Action::Reload, Action::Reload,
        Action::Reload}},
      {"given up stays given up",
       {0, 1, 2, 500},
       {Action::Reload, Action::Reload, Action::GiveUp, Action::GiveUp}},
  };
  for (const auto& c : cases) {
    // Each case needs its own object, because giving up lasts: the end at 500 still answers
    // GiveUp.
    WebProcessRestarts restarts;
    for (std::size_t i = 0; i < c.at.size(); ++i) {
      EXPECT_EQ(restarts.on_ended(t0 + seconds(c.at[i])), c.want[i]) << c.name << " #" << i;
    }
    EXPECT_EQ(restarts.given_up(), c.want.back() == Action::GiveUp) << c.name;
  }
}

}  // namespace
}  // namespace orvel::platform::gtk
