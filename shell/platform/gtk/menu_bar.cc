/*
 * Turns menu descriptions into GTK widgets, and a built bar back into text. Bars and context menus
 * share fill_menu and build_item, which call each other for nested submenus and pass a Build along
 * with the accelerator group, the handler and the mode. A bar keeps its own copy of the
 * description, puts the accelerators on the group first and leaves each non-empty submenu pending
 * until it is opened or described; a context menu is built whole. A click and an accelerator both
 * end in on_item_activate, which hands the item's action and id to the handler.
 */
#include "shell/platform/gtk/menu_bar.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

namespace orvel::platform::gtk {

// For example, "&File" gives "_File", "Save && Quit" gives "Save & Quit" and "a_b" gives "a__b". A
// single "&" at the very end has no letter to mark and is dropped.
std::string mnemonic_label(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      } else if (i + 1 < text.size()) {
        out += '_';
      }
    } else if (c == '_') {
      out += "__";
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// The view need not end in a null byte, so the lengths are compared first and the comparison is
// bounded. This also keeps "Cmd" from matching the start of "CmdOrCtrl".
bool same(std::string_view a, const char* b) {
  return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

bool is_any(std::string_view token, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (same(token, name)) return true;
  }
  return false;
}

guint key_from_name(std::string_view token) {
  if (token.size() == 1) {
    // Lower case, so "Z" and "z" name the same key; Shift counts only when it is written as a
    // modifier of its own.
    return gdk_unicode_to_keyval(g_unichar_tolower(static_cast<unsigned char>(token[0])));
  }
  // GDK's key names are case-sensitive and some are spelled differently, so the common names are
  // matched here without regard to case. Other names, such as "F5", go to GDK exactly as written.
  static constexpr std::pair<const char*, const char*> kAliases[] = {
      {"Plus", "plus"},      {"Minus", "minus"},
      {"Space", "space"},    {"Esc", "Escape"},
      {"Escape", "Escape"},  {"Enter", "Return"},
      {"Return", "Return"},  {"Backspace", "BackSpace"},
      {"Delete", "Delete"},  {"Tab", "Tab"},
      {"Up", "Up"},          {"Down", "Down"},
      {"Left", "Left"},      {"Right", "Right"},
      {"Home", "Home"},      {"End", "End"},
      {"PageUp", "Page_Up"}, {"PageDown", "Page_Down"},
      {"Insert", "Insert"},  {"Comma", "comma"},
      {"Period", "period"},
  };
  for (const auto& [alias, name] : kAliases) {
    if (same(token, alias)) return gdk_keyval_from_name(name);
  }
  const std::string name(token);
  const guint key = gdk_keyval_from_name(name.c_str());
  // GDK answers VoidSymbol for a name it does not know; 0 is what parse_accelerator takes as
  // unreadable.
  return key == GDK_KEY_VoidSymbol ? 0 : key;
}

}  // namespace

std::optional<Accelerator> parse_accelerator(const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::vector<std::string_view> tokens;
  std::string_view rest(text);
  while (!rest.empty()) {
    // A "+" right after a separator (or at the start) is the key itself.
    std::size_t plus = rest.find('+', rest.front() == '+' ? 1 : 0);
    // "Cmd++" is split at index 3 into "Cmd" and a rest of "+". That rest starts with the key, the
    // search from index 1 finds nothing, and "+" becomes the last token.
    if (plus == std::string_view::npos) plus = rest.size();
    tokens.push_back(rest.substr(0, plus));
    rest.remove_prefix(plus == rest.size() ? plus : plus + 1);
  }
  // Found in a pass of its own because a Ctrl may stand before the Cmd: "Ctrl+Cmd+F" must give
  // Super and Control, while "Ctrl+F" gives Control alone.
  bool has_cmd = false;
  for (auto token : tokens) {
    has_cmd |= is_any(token, {"Cmd", "Command", "CmdOrCtrl", "CommandOrControl", "CmdOrControl",
                              "CommandOrCtrl", "Super", "Meta"});
  }
  unsigned mods = 0;
  // Stops before the last token, which is the key.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    const auto token = tokens[i];
    if (is_any(token, {"Cmd", "Command", "CmdOrCtrl", "CommandOrControl", "CmdOrControl",
                       "CommandOrCtrl", "Super", "Meta"})) {
      mods |= GDK_CONTROL_MASK;
    } else if (is_any(token, {"Ctrl", "Control"})) {
      mods |= has_cmd ? GDK_SUPER_MASK : GDK_CONTROL_MASK;
    } else if (is_any(token, {"Option", "Alt"})) {
      mods |= GDK_MOD1_MASK;
    } else if (is_any(token, {"Shift"})) {
      mods |= GDK_SHIFT_MASK;
    } else {
      // One unknown modifier rejects the whole text, so that a shortcut is not bound to fewer keys
      // than were written.
      return std::nullopt;
    }
  }
  // The text is not empty here, so there is at least one token.
  const guint key = key_from_name(tokens.back());
  if (key == 0) return std::nullopt;
  return Accelerator{key, static_cast<GdkModifierType>(mods)};
}

namespace {

struct ItemData {
  MenuAction action;
  std::string id;
  // Shared by the items and accelerator closures of a menu; the last one freed releases the
  // handler.
  std::shared_ptr<const MenuActivate> on_activate;
};

void on_item_activate(GtkMenuItem*, gpointer data) {
  auto* item = static_cast<ItemData*>(data);
  // Copy: the handler may rebuild the menu bar and free this item.
  auto on_activate = item->on_activate;
  const MenuAction action = item->action;
  const std::string id = item->id;
  (*on_activate)(action, id);
}

// Runs when the closure goes away, which for an item's signal is when the item is destroyed.
void free_item_data(gpointer data, GClosure*) { delete static_cast<ItemData*>(data); }

// The same data type serves clicks and keys, and on_item_activate ignores its first argument, so
// null will do there. TRUE tells the group that the key was handled.
gboolean on_item_accel(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) {
  on_item_activate(nullptr, data);
  return TRUE;
}

// Nothing on X11 matches these; they are shown and cannot be chosen.
bool has_no_counterpart(MenuAction action) {
  return action == MenuAction::Services || action == MenuAction::HideOthers;
}

// How the items of a menu are built: at once (a context menu), or, for a menu bar, each
// submenu when it is first opened, its accelerators taken by the group beforehand (a bar of
// 10,000 items would otherwise cost seconds of GTK work each time it is shown again).
struct Build {
  GtkAccelGroup* accel_group = nullptr;
  std::shared_ptr<const MenuActivate> on_activate;
  // Each pending submenu holds a copy of this Build, so the description lives as long as any
  // submenu still points into it.
  std::shared_ptr<const MenuDesc> lazy_root;  // set: submenus are filled when opened
};

void fill_menu(GtkMenuShell* shell, const std::vector<MenuItemDesc>& items, const Build& build);

// A submenu still to be filled: its items, inside the description the bar was built from.
struct PendingItems {
  // Points into build.lazy_root, which the member below keeps alive.
  const std::vector<MenuItemDesc>* items;
  Build build;
};
constexpr const char* kPendingKey = "orvel-pending-items";

void fill_pending(GtkWidget* submenu) {
  // Stealing takes the record off the submenu without running its destroy function. A second
  // opening finds null and adds nothing twice, and the record must be deleted here by hand.
  auto* pending = static_cast<PendingItems*>(g_object_steal_data(G_OBJECT(submenu), kPendingKey));
  if (pending == nullptr) return;
  // The same lazy Build is passed down, so one opening builds one level; submenus further down get
  // pending records of their own.
  fill_menu(GTK_MENU_SHELL(submenu), *pending->items, pending->build);
  // Items added after the bar was shown would otherwise stay hidden.
  gtk_widget_show_all(submenu);
  delete pending;
}

// Before its submenu pops up: the submenu's items are built.
gboolean on_item_pointer_or_key(GtkWidget* item, GdkEvent*, gpointer) {
  // The handler returns FALSE so that GTK still handles the event and opens the submenu itself.
  if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item))) fill_pending(submenu);
  return FALSE;
}
void on_item_select(GtkMenuItem* item, gpointer) {
  if (GtkWidget* submenu = gtk_menu_item_get_submenu(item)) fill_pending(submenu);
}

// The accelerators of items not built yet go to the group as closures; enabled items only, as
// a disabled item's accelerator does nothing.
void connect_accelerators(const std::vector<MenuItemDesc>& items, const Build& build);

// An item with an icon: the icon, then the label, in a box (GtkImageMenuItem is deprecated).
GtkWidget* icon_item(const MenuItemDesc& desc) {
  GtkWidget* image = nullptr;
  // The pixels must cover the stated size at 4 bytes each: a 16 by 16 icon needs 1024. The product
  // is computed in size_t, and an icon that fails the test gives way to the named icon, if the
  // theme has it.
  if (desc.icon && desc.icon->width > 0 && desc.icon->height > 0 &&
      desc.icon->rgba.size() >= std::size_t{desc.icon->width} * desc.icon->height * 4) {
    // This pixbuf borrows the description's bytes and does not copy them. It lives only until this
    // block ends; the image uses the scaled pixbuf, which has pixels of its own.
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(
        desc.icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(desc.icon->width),
        static_cast<int>(desc.icon->height), static_cast<int>(desc.icon->width * 4), nullptr,
        nullptr));
    GObjectPtr<GdkPixbuf> scaled(
        gdk_pixbuf_scale_simple(pixbuf.get(), 16, 16, GDK_INTERP_BILINEAR));
    if (scaled) image = gtk_image_new_from_pixbuf(scaled.get());
  } else if (!desc.icon_name.empty() &&
             gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), desc.icon_name.c_str())) {
    image = gtk_image_new_from_icon_name(desc.icon_name.c_str(), GTK_ICON_SIZE_MENU);
  }
  GtkWidget* item = gtk_menu_item_new();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  if (image != nullptr) gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
  GtkWidget* label = gtk_accel_label_new(nullptr);
  gtk_label_set_text_with_mnemonic(GTK_LABEL(label), mnemonic_label(desc.text).c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  // A plain menu item does this for its own label; one built by hand must be told whose
  // accelerator it shows.
  gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(item), box);
  return item;
}

// The item's label widget: the child itself, or the label inside an icon item's box.
GtkWidget* item_label(GtkWidget* item) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
  if (child == nullptr || !GTK_IS_BOX(child)) return child;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(child));
  for (GList* l = children; l != nullptr; l = l->next)
    if (GTK_IS_LABEL(l->data)) found = GTK_WIDGET(l->data);
  // Frees the list alone; the widgets in it still belong to the box.
  g_list_free(children);
  return found;
}

bool has_no_counterpart(MenuAction action);

// Returns a floating reference, which the menu shell takes over when the item is appended. Icons
// and accelerators are read from the description during the call; only a pending submenu keeps a
// pointer to it.
GtkWidget* build_item(const MenuItemDesc& desc, const Build& build) {
  GtkAccelGroup* accel_group = build.accel_group;
  const auto& on_activate = build.on_activate;
  if (desc.separator) return gtk_separator_menu_item_new();
  GtkWidget* item = nullptr;
  // Having a value at all makes a check item, even when that value is false. This case comes
  // first, so a checkable item shows no icon.
  if (desc.checked) {
    item = gtk_check_menu_item_new_with_mnemonic(mnemonic_label(desc.text).c_str());
    // Set before "activate" is connected below: changing the state emits that signal, and the
    // handler would run as if the user had chosen the item.
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), *desc.checked);
  } else if (desc.icon || !desc.icon_name.empty()) {
    item = icon_item(desc);
  } else {
    item = gtk_menu_item_new_with_mnemonic(mnemonic_label(desc.text).c_str());
  }
  if (desc.is_submenu || !desc.submenu.empty()) {
    GtkWidget* submenu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(submenu), accel_group);
    if (build.lazy_root && !desc.submenu.empty()) {
      // The destroy function frees the record of a submenu that is destroyed without ever being
      // opened.
      g_object_set_data_full(G_OBJECT(submenu), kPendingKey, new PendingItems{&desc.submenu, build},
                             [](gpointer p) { delete static_cast<PendingItems*>(p); });
      // A bar item opens its submenu when selected (pointer or keys); the child items of a
      // submenu the same way.
      g_signal_connect(item, "select", G_CALLBACK(on_item_select), nullptr);
      g_signal_connect(item, "enter-notify-event", G_CALLBACK(on_item_pointer_or_key), nullptr);
      g_signal_connect(item, "button-press-event", G_CALLBACK(on_item_pointer_or_key), nullptr);
    } else {
      fill_menu(GTK_MENU_SHELL(submenu), desc.submenu, build);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
  } else {
    g_signal_connect_data(item, "activate", G_CALLBACK(on_item_activate),
                          new ItemData{desc.action, desc.id, on_activate}, free_item_data,
                          static_cast<GConnectFlags>(0));
    if (auto accel = parse_accelerator(desc.accelerator)) {
      // A bar's accelerators are on the group already (connect_accelerators).
      if (!build.lazy_root)
        gtk_widget_add_accelerator(item, "activate", accel_group, accel->key, accel->mods,
                                   GTK_ACCEL_VISIBLE);
      // Set by hand because a bar item has no accelerator of its own for the label to find: the
      // group holds it as a separate closure.
      GtkWidget* label = item_label(item);
      if (label != nullptr && GTK_IS_ACCEL_LABEL(label)) {
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), accel->key, accel->mods);
      }
    }
  }
  // connect_accelerators skips items by the same two tests, so a greyed bar item has no working
  // key either. Keep the two in step.
  gtk_widget_set_sensitive(item, desc.enabled && !has_no_counterpart(desc.action));
  return item;
}

void fill_menu(GtkMenuShell* shell, const std::vector<MenuItemDesc>& items, const Build& build) {
  for (const auto& desc : items) gtk_menu_shell_append(shell, build_item(desc, build));
}

// Walks the whole description without creating widgets, so keys work before any submenu is opened.
// A disabled submenu leaves out everything below it.
void connect_accelerators(const std::vector<MenuItemDesc>& items, const Build& build) {
  for (const auto& desc : items) {
    if (desc.separator) continue;
    if (desc.is_submenu || !desc.submenu.empty()) {
      if (desc.enabled) connect_accelerators(desc.submenu, build);
      continue;
    }
    if (!desc.enabled || has_no_counterpart(desc.action)) continue;
    auto accel = parse_accelerator(desc.accelerator);
    if (!accel) continue;
    // The group takes over the floating closure, and the item data is freed with it. These entries
    // belong to the group and not to the bar's widgets: destroying the bar does not remove them.
    GClosure* closure =
        g_cclosure_new(G_CALLBACK(on_item_accel),
                       new ItemData{desc.action, desc.id, build.on_activate}, free_item_data);
    gtk_accel_group_connect(build.accel_group, accel->key, accel->mods, GTK_ACCEL_VISIBLE, closure);
  }
}

// Goes depth first, and each level adds its label to the prefix: inside "Edit" the prefix is "Edit
// > ", so Copy gives "Edit > Copy".
void describe(GtkMenuShell* shell, const std::string& prefix, std::string& out) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* l = children; l != nullptr; l = l->next) {
    GtkWidget* child = GTK_WIDGET(l->data);
    if (GTK_IS_SEPARATOR_MENU_ITEM(child)) {
      out += prefix + "---\n";
      continue;
    }
    if (!GTK_IS_MENU_ITEM(child)) continue;
    GtkWidget* label = item_label(child);
    // A missing label gives an empty name. The text read here has no mnemonic underscores.
    std::string line = prefix + (GTK_IS_LABEL(label) ? gtk_label_get_text(GTK_LABEL(label)) : "");
    if (GTK_IS_ACCEL_LABEL(label)) {
      guint key = 0;
      GdkModifierType mods;
      gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &mods);
      if (key != 0) {
        gchar* accel = gtk_accelerator_get_label(key, mods);
        line += std::string("\t") + accel;
        g_free(accel);
      }
    }
    if (!gtk_widget_get_sensitive(child)) line += " (disabled)";
    if (GTK_IS_CHECK_MENU_ITEM(child))
      line += gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(child)) ? " [x]" : " [ ]";
    out += line + "\n";
    GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(child));
    if (submenu != nullptr) {
      // A submenu never opened would look empty, so describing a bar also builds all of it.
      fill_pending(submenu);
      const std::string name = GTK_IS_LABEL(label) ? gtk_label_get_text(GTK_LABEL(label)) : "";
      describe(GTK_MENU_SHELL(submenu), prefix + name + " > ", out);
    }
  }
  g_list_free(children);
}

}  // namespace

GtkWidget* build_menu_bar(const MenuDesc& desc, GtkAccelGroup* accel_group,
                          std::shared_ptr<const MenuActivate> on_activate) {
  GtkWidget* bar = gtk_menu_bar_new();
  // The copy lets the caller's description go after this call, while pending submenus point into
  // the copy.
  Build build{accel_group, std::move(on_activate), std::make_shared<const MenuDesc>(desc)};
  connect_accelerators(build.lazy_root->menus, build);
  fill_menu(GTK_MENU_SHELL(bar), build.lazy_root->menus, build);
  return bar;
}

GtkWidget* build_menu(const std::vector<MenuItemDesc>& items, GtkAccelGroup* accel_group,
                      std::shared_ptr<const MenuActivate> on_activate) {
  GtkWidget* menu = gtk_menu_new();
  if (accel_group != nullptr) gtk_menu_set_accel_group(GTK_MENU(menu), accel_group);
  // With no lazy_root every level is filled before this returns, so the items need not outlive the
  // call.
  fill_menu(GTK_MENU_SHELL(menu), items, Build{accel_group, std::move(on_activate), nullptr});
  return menu;
}

std::string describe_menu_bar(GtkWidget* menu_bar) {
  std::string out;
  describe(GTK_MENU_SHELL(menu_bar), "", out);
  return out;
}

}  // namespace orvel::platform::gtk
