// What a chosen menu item does, decided once for every platform: the platform reports the window
// the item was chosen in, the item's action and its id, and this carries the action out.
#pragma once

#include <string>

#include "shell/platform/platform.h"

namespace orvel {

class Shell;

// Main thread. A page's own item (Custom) goes to the menu part's listener; the standard items
// close the window (a close request the page may answer), quit, minimise, edit in the focused
// web view and so on. Items without a meaning on this desktop do nothing.
void run_menu_action(Shell& shell, platform::WindowId window, platform::MenuAction action,
                     const std::string& id);

}  // namespace orvel
