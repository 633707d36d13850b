// A plugin of the shell: a name, its declared commands and, optionally, a script it adds to
// every page. The program's six plugins and the shell's own parts are all plugins; the bridge
// looks them up by exact name in registry order, then the command by name in the plugin's list.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/command_list.h"
#include "shell/support/base/expected.h"

namespace orvel {

class Shell;

struct Plugin {
  std::string name;
  // Called once when the application is built, on the main thread; an error stops start-up.
  std::function<Status<>(Shell&)> initialize;
  // The commands, by the part of the key after "|". The list does not change once the
  // application runs, so the bridge reads it without a lock.
  CommandList commands;
  // The plugin's page script (an embedded script body with its placeholders), joined to every
  // page in registry order; empty: none.
  std::string_view page_script;
  // Called once from the shell's exit handling, on the main thread.
  std::function<void()> on_exit;
};

using PluginPtr = std::unique_ptr<Plugin>;

// Adds a plugin to a list: one of the same name, if present, is removed first; the new one goes
// to the end.
inline void add_replacing(std::vector<PluginPtr>& list, PluginPtr plugin) {
  std::erase_if(list, [&](const PluginPtr& p) { return p->name == plugin->name; });
  list.push_back(std::move(plugin));
}

// A plugin with a name, its commands and its page script.
inline PluginPtr make_plugin(std::string name, CommandList commands = {},
                             std::string_view page_script = {}) {
  auto p = std::make_unique<Plugin>();
  p->name = std::move(name);
  p->commands = std::move(commands);
  p->page_script = page_script;
  return p;
}

}  // namespace orvel
