// The "menu" part: the page's native menus and items (menu_model.h), their handles, their
// installation as the application's or a window's menu bar, context menus, and item activation
// sent to the page over channels.
#pragma once

#include "shell/core/plugin.h"

namespace orvel {

PluginPtr create_menu_part();

}  // namespace orvel
