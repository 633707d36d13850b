/*
 * Renders again the installed menus that a change can have touched, first the application's and
 * then those of windows, matching window labels against the open windows and passing over labels
 * that none of them has.
 */
#include "shell/commands/menu/menu_state.h"

#include "shell/core/shell.h"

namespace orvel::menu {

void show_installed(Shell& shell, const MenuState& state, const Node* changed) {
  auto holds = [changed](const Node& root) {
    return changed == nullptr || contains(root, changed);
  };
  auto& platform = shell.platform();
  if (state.app_menu && holds(*state.app_menu))
    platform.set_menu_bar(to_desc(*state.app_menu, state.about));
  for (const auto& [label, node] : state.window_menus) {
    if (!holds(*node)) continue;
    for (const auto& [id, w] : shell.windows())
      if (w.label == label) platform.set_window_menu_bar(id, to_desc(*node, state.about));
  }
}

}  // namespace orvel::menu
