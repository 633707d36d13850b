// Menu bars built from a MenuDesc: GTK mnemonics and accelerators from the stored texts.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/platform/gtk/gobject_ptr.h"
#include "shell/platform/gtk/gtk_includes.h"
#include "shell/platform/platform.h"

namespace orvel::platform::gtk {

// "&" before a letter marks the mnemonic ("_" for GTK), "&&" is a literal "&", a literal "_"
// is doubled.
std::string mnemonic_label(const std::string& text);

struct Accelerator {
  guint key = 0;
  GdkModifierType mods = static_cast<GdkModifierType>(0);
};

// Reads an accelerator such as "Cmd+Shift+Z" or "Option+Cmd+H". Cmd (and CmdOrCtrl, Command,
// Super, Meta) becomes Ctrl; Option and Alt become Alt; a Ctrl beside Cmd becomes Super so the
// two combinations stay apart. Empty or unreadable text: nullopt.
std::optional<Accelerator> parse_accelerator(const std::string& text);

// Called with the item's action and id when an item is activated.
using MenuActivate = std::function<void(MenuAction, const std::string& id)>;

// A new menu bar (floating reference) whose accelerators live in `accel_group`.
GtkWidget* build_menu_bar(const MenuDesc& desc, GtkAccelGroup* accel_group,
                          std::shared_ptr<const MenuActivate> on_activate);

// A new menu (floating reference) holding the items, for a context menu.
GtkWidget* build_menu(const std::vector<MenuItemDesc>& items, GtkAccelGroup* accel_group,
                      std::shared_ptr<const MenuActivate> on_activate);

// The menu bar as the user sees it, one line per menu or item: "Edit", "Edit > Copy\tCtrl+C",
// "Edit > ---" for a separator; " (disabled)" ends a disabled item.
std::string describe_menu_bar(GtkWidget* menu_bar);

}  // namespace orvel::platform::gtk
