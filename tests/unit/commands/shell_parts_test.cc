#include "shell/commands/shell_parts.h"

#include <gtest/gtest.h>

#include <set>

namespace orvel {
namespace {

// The shell's own groups in registry order, each with exactly the commands it handles. There is
// no tray group (the bridge answers "plugin tray not found") and the webview group has no
// internal_toggle_devtools (answered "Command internal_toggle_devtools not found").
TEST(ShellParts, GroupsAndTheirCommands) {
  const std::vector<std::pair<std::string, std::set<std::string>>> want = {
      {"path",
       {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
        "is_absolute"}},
      {"event", {}},
      {"window",
       {"scale_factor",
        "inner_position",
        "outer_position",
        "inner_size",
        "outer_size",
        "is_fullscreen",
        "is_minimized",
        "is_maximized",
        "is_focused",
        "is_decorated",
        "is_resizable",
        "is_maximizable",
        "is_minimizable",
        "is_closable",
        "is_visible",
        "is_enabled",
        "is_always_on_top",
        "title",
        "theme",
        "current_monitor",
        "primary_monitor",
        "monitor_from_point",
        "available_monitors",
        "cursor_position",
        "get_all_windows",
        "internal_toggle_maximize"}},
      {"webview", {"get_all_webviews", "webview_position", "webview_size"}},
      {"app", {"version", "name", "orvel_version", "identifier"}},
      {"resources", {"close"}},
      {"image", {"new", "rgba", "size", "from_bytes", "from_path"}},
      {"menu", {}},
      {"__ORVEL_CHANNEL__", {}},
  };
  auto parts = create_shell_parts();
  ASSERT_EQ(parts.size(), want.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(parts[i]->name, want[i].first);
    // Groups that other parts of the shell fill in later are only checked for what is here.
    if (want[i].second.empty()) continue;
    std::set<std::string> have;
    for (const auto& c : parts[i]->commands) have.insert(std::string(c.name));
    EXPECT_EQ(have, want[i].second) << parts[i]->name;
  }
  for (const auto& p : parts) {
    EXPECT_NE(p->name, "tray");
    if (p->name == "webview") {
      EXPECT_EQ(find_command(p->commands, "internal_toggle_devtools"), nullptr);
    }
  }
}

// The window and web-view getters run as tasks; the rest answer at once on the main thread.
TEST(ShellParts, RunModes) {
  for (const auto& p : create_shell_parts()) {
    for (const auto& c : p->commands) {
      const bool task = p->name == "window" || p->name == "webview";
      const bool main =
          p->name == "path" || p->name == "app" || p->name == "image" || p->name == "resources";
      if (task) {
        EXPECT_EQ(c.mode, RunMode::Task) << p->name << " " << c.name;
      }
      if (main) {
        EXPECT_EQ(c.mode, RunMode::Main) << p->name << " " << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace orvel
