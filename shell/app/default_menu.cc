/*
 * Describes the default menu bar as plain data, which the caller hands to the platform. Small
 * helpers each fill one MenuItemDesc, for an action, a separator or a submenu, and default_menu
 * nests their results. The order of the pushes is the order of the menus in the description.
 */
#include "shell/app/default_menu.h"

#include <string>

#include "shell/support/base/trim.h"

namespace orvel {
namespace {
using platform::MenuAction;
using platform::MenuItemDesc;

// Predefined items carry the id "__orvel_" + a name of the action + "__" so that the platform
// and tests can address them.
MenuItemDesc item(std::string text, std::string accel, MenuAction action) {
  // Indexed by the numeric value of MenuAction, so the names must stay in the enum's order, and a
  // new action needs its name at the matching position. An action beyond the last name would read
  // past the array. For example, value 2 selects "about" and gives the id "__orvel_about__".
  static constexpr const char* kNames[] = {
      "none",        "custom", "about",        "services",   "hide",
      "hide_others", "quit",   "close_window", "undo",       "redo",
      "cut",         "copy",   "paste",        "select_all", "toggle_full_screen",
      "minimize",    "zoom",   "show_all"};
  MenuItemDesc m;
  m.id = std::string("__orvel_") + kNames[static_cast<int>(action)] + "__";
  m.text = std::move(text);
  m.accelerator = std::move(accel);
  m.action = action;
  return m;
}

// Sets the flag alone; every other field keeps its MenuItemDesc default, so separators get no id
// of their own.
MenuItemDesc separator() {
  MenuItemDesc m;
  m.separator = true;
  return m;
}

// Takes the id exactly as given, unlike item, which derives it from the action.
MenuItemDesc submenu(std::string id, std::string title, std::vector<MenuItemDesc> items) {
  MenuItemDesc m;
  m.id = std::move(id);
  m.text = std::move(title);
  m.is_submenu = true;
  m.submenu = std::move(items);
  return m;
}

}  // namespace

platform::MenuDesc default_menu(std::string_view app_name, std::string_view version) {
  // Trimmed once, then used for the About data, the first menu's title and its items, so they all
  // agree: " Notes " yields "Notes", "About Notes" and "Quit Notes". The copy into a std::string
  // also makes the concatenations below possible.
  const std::string name(trim(app_name, kCWhitespace));
  platform::MenuDesc desc;
  desc.about = {name, std::string(version)};
  desc.menus.push_back(submenu("", name,
                               {
                                   item("About " + name, "", MenuAction::About),
                                   separator(),
                                   item("Services", "", MenuAction::Services),
                                   separator(),
                                   item("Hide " + name, "Cmd+H", MenuAction::Hide),
                                   item("Hide Others", "Option+Cmd+H", MenuAction::HideOthers),
                                   separator(),
                                   item("Quit " + name, "Cmd+Q", MenuAction::Quit),
                               }));
  desc.menus.push_back(
      submenu("", "File", {item("C&lose Window", "Cmd+W", MenuAction::CloseWindow)}));
  desc.menus.push_back(submenu("", "Edit",
                               {
                                   item("Undo", "Cmd+Z", MenuAction::Undo),
                                   item("Redo", "Shift+Cmd+Z", MenuAction::Redo),
                                   separator(),
                                   item("Cu&t", "Cmd+X", MenuAction::Cut),
                                   item("&Copy", "Cmd+C", MenuAction::Copy),
                                   item("&Paste", "Cmd+V", MenuAction::Paste),
                                   item("Select &All", "Cmd+A", MenuAction::SelectAll),
                               }));
  desc.menus.push_back(submenu(
      "", "View", {item("Toggle Full Screen", "Ctrl+Cmd+F", MenuAction::ToggleFullScreen)}));
  // Close Window appears here as well as under File. Both items carry the same action and
  // therefore the same id, so that id does not single out one item in the bar.
  desc.menus.push_back(submenu(std::string(kWindowMenuId), "Window",
                               {
                                   item("&Minimize", "Cmd+M", MenuAction::Minimize),
                                   item("Zoom", "", MenuAction::Zoom),
                                   separator(),
                                   item("C&lose Window", "Cmd+W", MenuAction::CloseWindow),
                               }));
  // Has no items; its fixed id is what distinguishes it from the menus above that are given an
  // empty one.
  desc.menus.push_back(submenu(std::string(kHelpMenuId), "Help", {}));
  return desc;
}

}  // namespace orvel
