// The file-system plugin "fs": sixteen commands on paths within the plugin
// scope and the call scope.
#include "shell/core/shell.h"
#include "shell/plugins/fs/fs_commands.h"
#include "shell/plugins/plugins.h"

namespace orvel {

PluginPtr create_fs_plugin() {
  auto state = std::make_shared<fs::FsState>();
  CommandList commands;
  for (auto *list : {&fs::read_commands, &fs::write_commands, &fs::tree_commands}) {
    for (auto &entry : (*list)(state)) commands.push_back(std::move(entry));
  }
  auto plugin = make_plugin("fs", std::move(commands));
  // The setting is read once, before any call: the commands read it without a
  // lock.
  plugin->initialize = [state](Shell &shell) -> Status<> {
    const auto &settings = shell.context().settings.plugins;
    if (auto it = settings.find("fs"); it != settings.end() && it->second.is_object()) {
      auto flag = it->second.find("requireLiteralLeadingDot");
      if (flag != it->second.end() && flag->is_boolean()) {
        state->require_literal_leading_dot = flag->get<bool>();
      }
    }
    return Ok{};
  };
  return plugin;
}

}  // namespace orvel
