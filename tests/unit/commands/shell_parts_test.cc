#include "shell/commands/shell_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvel {
namespace {

// The shell's own parts in registry order. There is no tray part (the bridge answers "plugin
// tray not found") and the webview part has no internal_toggle_devtools (answered "Command
// internal_toggle_devtools not found"). Which commands each part holds is checked against the
// access table by the program's tests.
TEST(ShellParts, PartsInRegistryOrder) {
  std::vector<std::string> names;
  for (const auto& p : create_shell_parts()) {
    names.push_back(p->name);
    if (p->name == "webview") {
      EXPECT_EQ(find_command(p->commands, "internal_toggle_devtools"), nullptr);
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"path", "event", "window", "webview", "app",
                                             "resources", "image", "menu", "__ORVEL_CHANNEL__"}));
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
