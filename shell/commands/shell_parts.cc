/*
 * Builds the shell's plugin list by calling the create function of each part once and handing the
 * finished vector to the caller.
 */
#include "shell/commands/shell_parts.h"

#include "shell/commands/app/app_commands.h"
#include "shell/commands/event/event_commands.h"
#include "shell/commands/image/image_commands.h"
#include "shell/commands/menu/menu_commands.h"
#include "shell/commands/path/path_commands.h"
#include "shell/commands/resources/resources_commands.h"
#include "shell/commands/webview/webview_commands.h"
#include "shell/commands/window/window_commands.h"
#include "shell/events/channel_part.h"

namespace orvel {

// The order of the push_back calls is the registry order, so a new part needs its include above
// and a call at the intended place.
std::vector<PluginPtr> create_shell_parts() {
  std::vector<PluginPtr> parts;
  parts.push_back(create_path_part());
  parts.push_back(create_event_part());
  parts.push_back(create_window_part());
  parts.push_back(create_webview_part());
  parts.push_back(create_app_part());
  parts.push_back(create_resources_part());
  parts.push_back(create_image_part());
  parts.push_back(create_menu_part());
  parts.push_back(create_channel_part());
  return parts;
}

}  // namespace orvel
