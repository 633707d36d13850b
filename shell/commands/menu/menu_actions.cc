#include "shell/commands/menu/menu_actions.h"

#include "shell/core/shell.h"

namespace orvel {

void run_menu_action(Shell& shell, platform::WindowId window, platform::MenuAction action,
                     const std::string& id) {
  using platform::EditCommand;
  using platform::MenuAction;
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
    case MenuAction::CloseWindow:
      p.close_window(window);
      break;
    case MenuAction::Undo:
      p.edit_in_window(window, EditCommand::Undo);
      break;
    case MenuAction::Redo:
      p.edit_in_window(window, EditCommand::Redo);
      break;
    case MenuAction::Cut:
      p.edit_in_window(window, EditCommand::Cut);
      break;
    case MenuAction::Copy:
      p.edit_in_window(window, EditCommand::Copy);
      break;
    case MenuAction::Paste:
      p.edit_in_window(window, EditCommand::Paste);
      break;
    case MenuAction::SelectAll:
      p.edit_in_window(window, EditCommand::SelectAll);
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
