// The page's menus: a tree of menu objects the "menu" commands build and change, and its
// rendering into the platform's menu descriptions. Menu objects are read and changed on the main
// thread only; the page names them through handles of its web view's HandleTable.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/args.h"
#include "shell/platform/platform.h"

namespace orvel::menu {

enum class Kind { Menu, MenuItem, Predefined, Submenu, Check, Icon };
std::optional<Kind> kind_from(std::string_view name);
std::string_view kind_name(Kind kind);

// The standard items, in the order of their names on the wire.
enum class Standard {
  Separator,
  Copy,
  Cut,
  Paste,
  SelectAll,
  Undo,
  Redo,
  Minimize,
  Maximize,
  Fullscreen,
  Hide,
  HideOthers,
  ShowAll,
  CloseWindow,
  Quit,
  About,
  Services,
};
std::optional<Standard> standard_from(std::string_view name);

// What the About item shows (its other members are read and kept as given).
struct AboutInfo {
  std::optional<std::string> name;
  std::optional<std::string> version;
  Json rest = Json::object();
};

struct StandardItem {
  Standard item = Standard::Separator;
  std::optional<AboutInfo> about;  // the About object form
};

// A native icon by name (one of the 56), or an image.
struct Icon {
  std::string native;
  std::optional<platform::RgbaImage> image;
};
// The desktop icon-theme name for a native icon name; empty when it has none.
std::string_view theme_icon_name(std::string_view native);
bool is_native_icon(std::string_view name);

struct Node {
  Kind kind = Kind::MenuItem;
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::string accelerator;  // empty: none
  StandardItem standard;    // Predefined
  std::optional<Icon> icon;
  std::vector<std::shared_ptr<Node>> items;  // Menu, Submenu
};
using NodePtr = std::shared_ptr<Node>;

// Unique ids for the items the page gives none; any thread.
std::string generate_id();

// Checks an accelerator such as "CmdOrCtrl+Shift+Z"; the error is the menu layer's text.
Status<> check_accelerator(std::string_view text);

// The standard application menu, as a tree of new objects with new ids.
NodePtr standard_menu(std::string_view app_name, std::string_view version);
// A tree built from a platform description (the default menu of start-up).
NodePtr from_desc(const platform::MenuDesc& desc);

// The platform's description of a menu (its items as the bar's menus) or of one item.
platform::MenuDesc to_desc(const Node& menu, const platform::AboutInfo& about);
platform::MenuItemDesc to_item_desc(const Node& node);

// The first item with that id, searched depth first; nullptr when none.
NodePtr find_by_id(const Node& menu, std::string_view id);
// Whether `node` is `root` or lies inside it.
bool contains(const Node& root, const Node* node);

}  // namespace orvel::menu
