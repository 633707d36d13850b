// A plugin of the shell: a name, the commands it answers and, optionally, scripts it adds to
// every page. The program's six plugins and the shell's own parts are all plugins; the bridge
// looks them up by exact name in registry order.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/core/command.h"
#include "shell/support/base/expected.h"

namespace orvel {

class Shell;

struct Plugin {
  std::string name;
  // Called once when the application is built, on the main thread; an error stops start-up.
  std::function<Status<>(Shell&)> initialize;
  // Takes a call whose `command` is the part of the key after "|". Main thread.
  CommandHandler handle;
  // Whether the plugin's page script (if its name has one) joins every page, in registry order.
  bool page_script = true;
  // Called once from the shell's exit handling, on the main thread.
  std::function<void()> on_exit;
};

using PluginPtr = std::unique_ptr<Plugin>;

}  // namespace orvel

namespace orvel {

// Adds a plugin to a list: one of the same name, if present, is removed first; the new one goes
// to the end.
inline void add_replacing(std::vector<PluginPtr>& list, PluginPtr plugin) {
  std::erase_if(list, [&](const PluginPtr& p) { return p->name == plugin->name; });
  list.push_back(std::move(plugin));
}

// A plugin with a name and no commands yet: it declines every call.
inline PluginPtr make_plugin(std::string name) {
  auto p = std::make_unique<Plugin>();
  p->name = std::move(name);
  p->handle = [](CommandCall, CommandReply) { return false; };
  return p;
}

}  // namespace orvel
