// The "menu" part: the page's native menus and items. Its pieces, a file each: the objects
// (menu_model.h), their handles (menu_handles.h), reading them from arguments (menu_items.h),
// what the part keeps (menu_state.h), showing menus (menu_display.h) and item activations sent
// to the page over channels (menu_activation.h). The commands on menus and items and the
// part's command list are in menu_commands.cc.
#pragma once

#include "shell/core/plugin.h"

namespace orvel {

PluginPtr create_menu_part();

}  // namespace orvel
