#include "shell/commands/shell_parts.h"

namespace orvel {

std::vector<PluginPtr> create_shell_parts() {
  std::vector<PluginPtr> parts;
  for (const char* name : {"path", "event", "window", "webview", "app", "resources", "image",
                           "menu", "__ORVEL_CHANNEL__"})
    parts.push_back(make_plugin(name));
  return parts;
}

}  // namespace orvel
