// The commands that put the page's menus on the screen: as a context menu, as the application's
// menu bar or as a window's. They read their arguments on a task and show the menu from the
// main thread.
#pragma once

#include "shell/commands/menu/menu_state.h"
#include "shell/core/command_list.h"

namespace orvel::menu {

CommandResult cmd_popup(CommandContext& c);
CommandResult cmd_set_as_app_menu(CommandContext& c, const StatePtr& state);
CommandResult cmd_set_as_window_menu(CommandContext& c, const StatePtr& state);

}  // namespace orvel::menu
