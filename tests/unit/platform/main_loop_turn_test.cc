// The main loop's turn count, by which the platform tells a lone reply (sent at once) from the
// replies that follow it within one turn (joined into one evaluation at the turn's end).
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shell/platform/gtk/main_thread.h"

namespace orvel::platform::gtk {
namespace {

TEST(MainLoopTurn, GrowsByOnePerTurnAndCostsNoTurnOfItsOwn) {
  const std::uint64_t start = main_loop_turn();
  // Nothing else is ready: each non-blocking turn dispatches nothing, the counting source
  // included, yet counts.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FALSE(g_main_context_iteration(nullptr, FALSE));
    EXPECT_EQ(main_loop_turn(), start + i);
  }
}

TEST(MainLoopTurn, SourcesReadyTogetherRunInOneTurnAndALaterOneInTheNext) {
  std::vector<std::uint64_t> seen;
  main_loop_turn();
  auto note = [](gpointer data) -> gboolean {
    static_cast<std::vector<std::uint64_t>*>(data)->push_back(main_loop_turn());
    return G_SOURCE_REMOVE;
  };
  g_idle_add(note, &seen);
  g_idle_add(note, &seen);
  while (seen.size() < 2) g_main_context_iteration(nullptr, TRUE);
  g_idle_add(note, &seen);
  while (seen.size() < 3) g_main_context_iteration(nullptr, TRUE);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_GT(seen[2], seen[1]);
}

}  // namespace
}  // namespace orvel::platform::gtk
