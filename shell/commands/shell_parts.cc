#include "shell/commands/shell_parts.h"

#include "shell/commands/app/app_commands.h"
#include "shell/scripts/embedded_js.h"

namespace orvel {

std::vector<PluginPtr> create_shell_parts() {
  namespace js = scripts::js;
  std::vector<PluginPtr> parts;
  parts.push_back(make_plugin("path", {}, js::path));
  parts.push_back(make_plugin("event", {}, js::event_unlisten));
  parts.push_back(make_plugin("window", {}, js::window_drag));
  parts.push_back(make_plugin("webview", {}, js::webview_print));
  parts.push_back(create_app_part());
  parts.push_back(make_plugin("resources"));
  parts.push_back(make_plugin("image"));
  parts.push_back(make_plugin("menu"));
  parts.push_back(make_plugin("__ORVEL_CHANNEL__"));
  return parts;
}

}  // namespace orvel
