/*
 * Holds the name tables of the menu tree and converts between nodes and platform descriptions.
 * Names from the page become enum values by their position in a table, so tables and enums must
 * change together. from_desc builds a tree with new ids through node_from; to_desc and
 * to_item_desc walk a tree the other way. A description is made from the nodes as they are at that
 * moment, so a later change to a node shows only after the menu is rendered again.
 */
#include "shell/commands/menu/menu_model.h"

#include <array>
#include <utility>

#include "shell/app/default_menu.h"

namespace orvel::menu {
namespace {

// Must stay in the order of Kind: kind_from casts the index to the enum and kind_name indexes with
// it, so "Submenu" at 3 is Kind::Submenu.
constexpr std::array<std::string_view, 6> kKinds = {"Menu",    "MenuItem", "Predefined",
                                                    "Submenu", "Check",    "Icon"};

// The positions are the values of Standard, which standard_from casts to; standard_of also takes
// the number of values from this array's size.
constexpr std::array<std::string_view, 17> kStandard = {
    "Separator", "Copy",        "Cut",      "Paste",      "SelectAll", "Undo",
    "Redo",      "Minimize",    "Maximize", "Fullscreen", "Hide",      "HideOthers",
    "ShowAll",   "CloseWindow", "Quit",     "About",      "Services"};

// The native icon names and the nearest icon of the freedesktop icon theme.
constexpr std::pair<std::string_view, std::string_view> kIcons[] = {
    {"Add", "list-add"},
    {"Advanced", "preferences-other"},
    {"Bluetooth", "bluetooth"},
    {"Bookmarks", "user-bookmarks"},
    {"Caution", "dialog-warning"},
    {"ColorPanel", "preferences-color"},
    {"ColumnView", "view-column"},
    {"Computer", "computer"},
    {"EnterFullScreen", "view-fullscreen"},
    {"Everyone", "system-users"},
    {"ExitFullScreen", "view-restore"},
    {"FlowView", "view-paged"},
    {"Folder", "folder"},
    {"FolderBurnable", "media-optical"},
    {"FolderSmart", "folder-saved-search"},
    {"FollowLinkFreestanding", "go-jump"},
    {"FontPanel", "preferences-desktop-font"},
    {"GoLeft", "go-previous"},
    {"GoRight", "go-next"},
    {"Home", "go-home"},
    {"IChatTheater", "video-display"},
    {"IconView", "view-grid"},
    {"Info", "dialog-information"},
    {"InvalidDataFreestanding", "dialog-error"},
    {"LeftFacingTriangle", "pan-start"},
    {"ListView", "view-list"},
    {"LockLocked", "changes-prevent"},
    {"LockUnlocked", "changes-allow"},
    {"MenuMixedState", "list-remove"},
    {"MenuOnState", "object-select"},
    {"MobileMe", "network-workgroup"},
    {"MultipleDocuments", "edit-copy"},
    {"Network", "network-wired"},
    {"Path", "folder-open"},
    {"PreferencesGeneral", "preferences-system"},
    {"QuickLook", "edit-find"},
    {"RefreshFreestanding", "view-refresh"},
    {"Refresh", "view-refresh"},
    {"Remove", "list-remove"},
    {"RevealFreestanding", "system-search"},
    {"RightFacingTriangle", "pan-end"},
    {"Share", "emblem-shared"},
    {"Slideshow", "x-office-presentation"},
    {"SmartBadge", "emblem-favorite"},
    {"StatusAvailable", "user-available"},
    {"StatusNone", "user-offline"},
    {"StatusPartiallyAvailable", "user-away"},
    {"StatusUnavailable", "user-busy"},
    {"StopProgressFreestanding", "process-stop"},
    {"StopProgress", "process-stop"},
    {"TrashEmpty", "user-trash"},
    {"TrashFull", "user-trash-full"},
    {"User", "avatar-default"},
    {"UserAccounts", "system-users"},
    {"UserGroup", "system-users"},
    {"UserGuest", "avatar-default"},
};
// Stops the build when a row is added or lost without the count being changed as well.
static_assert(std::size(kIcons) == 56);

std::atomic<std::uint64_t> g_next_id{0};

// The match is exact and case-sensitive: "Ctrl" is a modifier, "ctrl" is not.
bool is_modifier(std::string_view t) {
  for (std::string_view m :
       {"Cmd", "Command", "CmdOrCtrl", "CommandOrControl", "CmdOrControl", "CommandOrCtrl", "Super",
        "Meta", "Ctrl", "Control", "Option", "Alt", "Shift"})
    if (t == m) return true;
  return false;
}

bool is_key(std::string_view t) {
  // One byte above the space and other than DEL; the space key is spelled "Space". The cast keeps
  // bytes from 0x80 up from comparing as negative where char is signed.
  if (t.size() == 1) return static_cast<unsigned char>(t[0]) > 0x20 && t[0] != 0x7f;
  // Function keys F1 to F24: "F12" gives n = 1, then 1 * 10 + 2 = 12, while "F0" and "F25" fail
  // the range. A lone "F" was already taken above as the letter.
  if (t.size() >= 2 && t.size() <= 3 && t[0] == 'F') {
    int n = 0;
    for (char ch : t.substr(1)) {
      if (ch < '0' || ch > '9') return false;
      n = n * 10 + (ch - '0');
    }
    return n >= 1 && n <= 24;
  }
  for (std::string_view k :
       {"Plus",      "Minus",  "Space",  "Esc",      "Escape", "Enter", "Return",
        "Backspace", "Delete", "Tab",    "Up",       "Down",   "Left",  "Right",
        "Home",      "End",    "PageUp", "PageDown", "Insert", "Comma", "Period"})
    if (t == k) return true;
  return false;
}

platform::MenuAction action_of(Standard s) {
  using platform::MenuAction;
  // There is no default case, so a compiler can warn when a new Standard value is left out. The
  // return after the switch covers values outside the enum.
  switch (s) {
    case Standard::Separator:
      return MenuAction::None;
    case Standard::Copy:
      return MenuAction::Copy;
    case Standard::Cut:
      return MenuAction::Cut;
    case Standard::Paste:
      return MenuAction::Paste;
    case Standard::SelectAll:
      return MenuAction::SelectAll;
    case Standard::Undo:
      return MenuAction::Undo;
    case Standard::Redo:
      return MenuAction::Redo;
    case Standard::Minimize:
      return MenuAction::Minimize;
    case Standard::Maximize:
      return MenuAction::Zoom;
    case Standard::Fullscreen:
      return MenuAction::ToggleFullScreen;
    case Standard::Hide:
      return MenuAction::Hide;
    case Standard::HideOthers:
      return MenuAction::HideOthers;
    case Standard::ShowAll:
      return MenuAction::ShowAll;
    case Standard::CloseWindow:
      return MenuAction::CloseWindow;
    case Standard::Quit:
      return MenuAction::Quit;
    case Standard::About:
      return MenuAction::About;
    case Standard::Services:
      return MenuAction::Services;
  }
  return MenuAction::None;
}

std::optional<Standard> standard_of(platform::MenuAction a) {
  for (std::size_t i = 0; i < kStandard.size(); ++i) {
    const auto s = static_cast<Standard>(i);
    // This inverts action_of by trying the values in turn. Separator is skipped because it maps to
    // None, which would otherwise turn an item without an action into a separator.
    if (s != Standard::Separator && action_of(s) == a) return s;
  }
  return std::nullopt;
}

// `top` marks an entry of the bar itself, which becomes a submenu even when it has no items yet.
NodePtr node_from(const platform::MenuItemDesc& desc, bool top) {
  auto node = std::make_shared<Node>();
  // The id is new whatever the description holds, so two trees built from one description share no
  // ids.
  node->id = generate_id();
  node->text = desc.text;
  node->enabled = desc.enabled;
  // Tested first, so a separator stays one even where `top` is set.
  if (desc.separator) {
    node->kind = Kind::Predefined;
    node->standard.item = Standard::Separator;
  } else if (desc.is_submenu || !desc.submenu.empty() || top) {
    node->kind = Kind::Submenu;
    for (const auto& item : desc.submenu) node->items.push_back(node_from(item, false));
  } else if (auto standard = standard_of(desc.action)) {
    node->kind = Kind::Predefined;
    node->standard.item = *standard;
    node->accelerator = desc.accelerator;
  } else {
    // With no standard action found, the kind stays at Node's default, MenuItem.
    node->accelerator = desc.accelerator;
  }
  return node;
}

}  // namespace

std::optional<Kind> kind_from(std::string_view name) {
  for (std::size_t i = 0; i < kKinds.size(); ++i)
    if (kKinds[i] == name) return static_cast<Kind>(i);
  return std::nullopt;
}

// The kind must be a declared enum value, as the index is not checked.
std::string_view kind_name(Kind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

std::optional<Standard> standard_from(std::string_view name) {
  for (std::size_t i = 0; i < kStandard.size(); ++i)
    if (kStandard[i] == name) return static_cast<Standard>(i);
  return std::nullopt;
}

std::string_view theme_icon_name(std::string_view native) {
  for (const auto& [name, theme] : kIcons)
    if (name == native) return theme;
  return {};
}

// Works because no row of kIcons has an empty theme name; such a row would make its native name
// count as unknown.
bool is_native_icon(std::string_view name) { return !theme_icon_name(name).empty(); }

// The atomic increment gives concurrent callers different numbers. The count begins at 0 in each
// process, so the ids are unique within one run only.
std::string generate_id() { return "orvel-menu-" + std::to_string(g_next_id.fetch_add(1)); }

Status<> check_accelerator(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::string_view rest = text;
  // Splits at "+", with one exception for the plus key. "Ctrl++" first gives "Ctrl" and leaves
  // "+"; the search then starts at 1, finds nothing, and the rest becomes the token "+".
  while (!rest.empty()) {
    // A "+" at the start of a token is the key itself.
    std::size_t plus = rest.find('+', rest.front() == '+' ? 1 : 0);
    if (plus == std::string_view::npos) plus = rest.size();
    tokens.push_back(rest.substr(0, plus));
    // The separator is dropped with the token, except at the end of the text, where one more
    // character would run past the view.
    rest.remove_prefix(plus == rest.size() ? plus : plus + 1);
  }
  // The last token must be a key and those before it modifiers: "CmdOrCtrl+Shift+Z" passes, and so
  // does "F5" alone, but "Shift" does not. Empty text has no tokens and fails.
  bool ok = !tokens.empty() && is_key(tokens.back());
  for (std::size_t i = 0; ok && i + 1 < tokens.size(); ++i) ok = is_modifier(tokens[i]);
  if (!ok) return unexpected("Couldn't parse accelerator `" + std::string(text) + "`");
  return Ok{};
}

NodePtr standard_menu(std::string_view app_name, std::string_view version) {
  return from_desc(default_menu(app_name, version));
}

NodePtr from_desc(const platform::MenuDesc& desc) {
  auto menu = std::make_shared<Node>();
  menu->kind = Kind::Menu;
  menu->id = generate_id();
  for (const auto& item : desc.menus) menu->items.push_back(node_from(item, true));
  return menu;
}

platform::MenuItemDesc to_item_desc(const Node& node) {
  platform::MenuItemDesc s;
  s.id = node.id;
  s.text = node.text;
  s.enabled = node.enabled;
  switch (node.kind) {
    case Kind::Menu:
    case Kind::Submenu:
      // Set even without children, so an empty submenu can still be told from a plain item.
      s.is_submenu = true;
      for (const auto& item : node.items) s.submenu.push_back(to_item_desc(*item));
      break;
    case Kind::Predefined:
      s.separator = node.standard.item == Standard::Separator;
      s.action = action_of(node.standard.item);
      s.accelerator = node.accelerator;
      break;
    case Kind::Check:
      s.action = platform::MenuAction::Custom;
      s.checked = node.checked;
      s.accelerator = node.accelerator;
      break;
    case Kind::Icon:
      s.action = platform::MenuAction::Custom;
      s.accelerator = node.accelerator;
      // read_icon fills one of the two members: an image comes with an empty native name, for
      // which the theme name is empty too, and a native icon comes without an image.
      if (node.icon) {
        s.icon_name = std::string(theme_icon_name(node.icon->native));
        s.icon = node.icon->image;
      }
      break;
    case Kind::MenuItem:
      s.action = platform::MenuAction::Custom;
      s.accelerator = node.accelerator;
      break;
  }
  return s;
}

platform::MenuDesc to_desc(const Node& menu, const platform::AboutInfo& about) {
  platform::MenuDesc desc;
  desc.about = about;
  // Only the items become the bar's menus; the root's own id and text are not passed on.
  for (const auto& item : menu.items) desc.menus.push_back(to_item_desc(*item));
  return desc;
}

NodePtr find_by_id(const Node& menu, std::string_view id) {
  // The root itself is not tested, and a parent is found before the items inside it.
  for (const auto& item : menu.items) {
    if (item->id == id) return item;
    if (auto found = find_by_id(*item, id)) return found;
  }
  return nullptr;
}

// Compares addresses, not ids, so another node with the same id does not count. The tree must have
// no cycles, or the recursion would not end.
bool contains(const Node& root, const Node* node) {
  if (&root == node) return true;
  for (const auto& item : root.items)
    if (contains(*item, node)) return true;
  return false;
}

}  // namespace orvel::menu
