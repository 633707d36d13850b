#include "shell/commands/menu/menu_actions.h"

#include <utility>

#include "shell/core/shell.h"

namespace orvel {

void run_menu_action(Shell& shell, platform::WindowId window, platform::MenuAction action,
                     const std::string& id) {
  using platform::EditCommand;
  using platform::MenuAction;
  // The standard items that run an editing command in the window's web view.
  static constexpr std::pair<MenuAction, EditCommand> kEdits[] = {
      {MenuAction::Undo, EditCommand::Undo},   {MenuAction::Redo, EditCommand::Redo},
      {MenuAction::Cut, EditCommand::Cut},     {MenuAction::Copy, EditCommand::Copy},
      {MenuAction::Paste, EditCommand::Paste}, {MenuAction::SelectAll, EditCommand::SelectAll},
  };
  platform::Platform& p = shell.platform();
  switch (action) {
    case MenuAction::None:
    case MenuAction::Services:    // no Services menu on this desktop
    case MenuAction::HideOthers:  // other programs' windows are not ours to hide
      break;
    case MenuAction::Custom:
      shell.menu_activated(id);
      break;
    case MenuAction::About:
      p.show_about(window);
      break;
    case MenuAction::Hide:  // the nearest thing: every window of the program minimised
    case MenuAction::ShowAll:
      for (const auto& [other, record] : shell.windows())
        p.set_minimized(other, action == MenuAction::Hide);
      break;
    case MenuAction::Quit:
      p.quit(0);
      break;
    case MenuAction::CloseWindow:  // a close request, which the page may hold
      p.close_window(window);
      break;
    case MenuAction::Undo:
    case MenuAction::Redo:
    case MenuAction::Cut:
    case MenuAction::Copy:
    case MenuAction::Paste:
    case MenuAction::SelectAll:
      for (const auto& [item, command] : kEdits)
        if (item == action) p.edit_in_window(window, command);
      break;
    case MenuAction::ToggleFullScreen:
      p.toggle_fullscreen(window);
      break;
    case MenuAction::Minimize:
      p.set_minimized(window, true);
      break;
    case MenuAction::Zoom:
      p.toggle_maximize(window);
      break;
  }
}

}  // namespace orvel
