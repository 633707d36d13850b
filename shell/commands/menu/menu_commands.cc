/*
 * Implements the page's commands on native menus, kept as trees of shared nodes, and reports
 * activated items back to the page. JSON arguments become nodes through make_node, build_entry and
 * build_children; the page receives handles from its web view's table, and later commands turn
 * them back into nodes with lookup. A change is written to the node first, then refresh passes a
 * new description to the platform if an installed menu holds that node. Installed menus belong to
 * the main thread, so commands that run elsewhere reach them through on_main, while the channel
 * maps have their own lock.
 */
#include "shell/commands/menu/menu_commands.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "shell/commands/image/image.h"
#include "shell/commands/menu/menu_model.h"
#include "shell/core/handle_table.h"
#include "shell/core/option_members.h"
#include "shell/core/shell.h"
#include "shell/events/page_channel.h"

namespace orvel {
namespace {

using menu::Kind;
using menu::Node;
using menu::NodePtr;

constexpr std::string_view kUnexpectedKind = "unexpected menu item kind";

// What the part keeps for the whole application.
struct MenuState : std::enable_shared_from_this<MenuState> {
  // Item id -> the channel its activations go to; own lock, one operation at a time. Items
  // naming the same page callback share one channel, so that the page sees one numbered stream
  // (a channel per item would number each item's messages from 0 and end it when replaced).
  // They belong to the page that registered them and are dropped when its document ends.
  std::mutex channels_lock;
  std::map<std::string, PageChannel, std::less<>> channels;
  // The key pairs the web view with the callback id, so equal callback ids from two web views get
  // separate channels. The copy held here keeps a channel open even after its items have been
  // pointed at other callbacks; drop_page_channels has to clear both maps before the channel can
  // end.
  std::map<std::pair<WebViewId, CallbackId>, PageChannel> by_callback;
  // Main thread only: the installed menus.
  NodePtr app_menu;
  // Keyed by label, not by window id, so showing a menu means searching the shell's windows for
  // that label. An entry whose label no open window has is passed over.
  std::map<std::string, NodePtr, std::less<>> window_menus;  // by window label
  // Filled in by the part's initialize step and handed to to_desc whenever an installed menu is
  // described.
  platform::AboutInfo about;
};
using StatePtr = std::shared_ptr<MenuState>;

bool is_container(Kind k) { return k == Kind::Menu || k == Kind::Submenu; }

Unexpected<Json> kind_error() { return {Json(std::string(kUnexpectedKind))}; }

// Handles are kept per web view: a rid is looked up only in the table of the view that makes the
// call.
std::shared_ptr<HandleTable> handles(CommandContext& c) {
  return c.shell->webview_handles(c.call.view.id);
}

// The object under rid when it is of that kind.
Expected<NodePtr, Json> lookup(CommandContext& c, Rid rid, Kind kind) {
  // A missing handle and a handle to a node of another kind give the same invalid-rid error, so
  // callers may rely on the returned node being of the kind they asked for.
  NodePtr node = handles(c)->get<Node>(rid);
  if (!node || node->kind != kind) return unexpected(Json(invalid_rid_text(rid)));
  return node;
}

// Adds the node to the caller's handle table and answers [rid, id]. The table then holds a
// reference of its own, so a node that no menu contains can still be reached by the page.
Json pair_of(CommandContext& c, const NodePtr& node) {
  return Json::array({handles(c)->add(node), node->id});
}
// Same as pair_of with the kind's name as a third element, for answers where the page cannot know
// the kind beforehand. The page needs it because later commands take the kind along with the rid.
Json triple_of(CommandContext& c, const NodePtr& node) {
  return Json::array({handles(c)->add(node), node->id, std::string(menu::kind_name(node->kind))});
}

// ---- arguments --------------------------------------------------------------------------------

std::string no_form_text() { return "data matches none of the accepted forms of a menu item"; }

// A member of an object: absent (or null) gives nothing; a value of another type does not fit.
template <class T>
bool member(const Json& obj, std::string_view key, std::optional<T>& out) {
  // Only success or failure is kept; the reader's own error text is dropped and the caller words
  // the message.
  return static_cast<bool>(read_member(obj, key, out));
}

std::string standard_label(const menu::StandardItem& s) {
  // Indexed by the numeric value of menu::Standard, so the order here must follow that enum; an
  // entry added or moved there needs the same change here.
  static constexpr std::string_view kLabels[] = {
      "",         "Copy",         "Cut",      "Paste",      "Select All", "Undo",
      "Redo",     "Minimize",     "Maximize", "Fullscreen", "Hide",       "Hide Others",
      "Show All", "Close Window", "Quit",     "About",      "Services"};
  std::string label(kLabels[static_cast<std::size_t>(s.item)]);
  // With about data that has the name "Notes" the label is "About Notes"; without a name it stays
  // "About".
  if (s.item == menu::Standard::About && s.about && s.about->name) label += " " + *s.about->name;
  return label;
}

// "Copy", or {"About": null | {...}}.
std::optional<menu::StandardItem> read_standard(const Json& v) {
  if (v.is_string()) {
    auto s = menu::standard_from(v.get<std::string>());
    if (!s) return std::nullopt;
    return menu::StandardItem{*s, std::nullopt};
  }
  // The object form must have "About" as its sole member. Null gives an item with empty about
  // data, whereas the plain string "About" gives one with no about data at all.
  if (v.is_object() && v.size() == 1 && v.contains("About")) {
    const Json& info = v.at("About");
    menu::StandardItem item{menu::Standard::About, menu::AboutInfo{}};
    if (info.is_null()) return item;
    if (!info.is_object()) return std::nullopt;
    std::optional<std::string> name, version;
    if (!member(info, "name", name) || !member(info, "version", version)) return std::nullopt;
    item.about->name = name;
    item.about->version = version;
    // The whole object is kept beside the two members read from it, so members not read here are
    // still carried along.
    item.about->rest = info;
    return item;
  }
  return std::nullopt;
}

// A native icon name, or an image.
std::optional<menu::Icon> read_icon(CommandContext& c, const Json& v, std::string& error) {
  // Nothing is returned for two different reasons, told apart by `error`: it stays empty when the
  // value fits no accepted form, and is set when the value is an image argument whose image could
  // not be obtained. Callers depend on this to choose between trying another form and reporting
  // the failure.
  if (v.is_string()) {
    if (!menu::is_native_icon(v.get<std::string>())) return std::nullopt;
    return menu::Icon{v.get<std::string>(), std::nullopt};
  }
  auto arg = ArgTraits<ImageArgument>::from(v);
  if (!arg) return std::nullopt;
  auto image = image_from_argument(*arg, *handles(c));
  if (!image) {
    error = image.error();
    return std::nullopt;
  }
  platform::RgbaImage rgba{(*image)->width, (*image)->height, (*image)->rgba};
  return menu::Icon{"", std::move(rgba)};
}

// What an `items` entry or the options of `new` describe, before it becomes a node.
struct Built {
  NodePtr node;
  // Collected rather than registered at once, so that a tree which fails halfway leaves the
  // channel maps untouched.
  std::vector<std::pair<std::string, CallbackId>> handlers;  // ids to register
};

// Declared ahead of its definition because build_children and build_entry call each other for
// nested submenus.
Expected<Built, Json> build_entry(CommandContext& c, const Json& v, std::string_view arg);

// Common members: id, text, enabled, accelerator, handler.
struct Common {
  std::optional<std::string> id, text, accelerator, handler;
  std::optional<bool> enabled;
};
// Stops at the first member of a wrong type, so after a false result the members behind it have
// not been read, even if they are present and valid.
bool read_common(const Json& v, Common& m) {
  return member(v, "id", m.id) && member(v, "text", m.text) && member(v, "enabled", m.enabled) &&
         member(v, "accelerator", m.accelerator) && member(v, "handler", m.handler);
}

// Makes a node from the common members and checks the accelerator and the callback's channel id on
// the way. `arg` names the argument that a bad channel id is blamed on in the error. Nothing is
// registered here: the callback is only noted in the result's handlers.
Expected<Built, Json> make_node(CommandContext& c, Kind kind, const Common& m,
                                std::string_view arg) {
  Built b;
  b.node = std::make_shared<Node>();
  b.node->kind = kind;
  // An id is generated only when none was given; an empty string counts as given and is kept.
  b.node->id = m.id ? *m.id : menu::generate_id();
  b.node->text = m.text.value_or("");
  // An item is enabled unless the page says otherwise.
  b.node->enabled = m.enabled.value_or(true);
  if (m.accelerator) {
    if (auto ok = menu::check_accelerator(*m.accelerator); !ok)
      return unexpected(Json("menu error: " + ok.error()));
    b.node->accelerator = *m.accelerator;
  }
  if (m.handler) {
    auto id = parse_channel_id(*m.handler);
    if (!id)
      return unexpected(
          Json(ArgReader(c.call, c.call.command).wrap(arg, invalid_channel_text(*m.handler))));
    b.handlers.emplace_back(b.node->id, *id);
  }
  return b;
}

// Appends a node for each entry to the parent and passes the entries' handlers up to it, level by
// level, so the outermost caller ends up with those of the whole tree. The first bad entry ends
// the work with its error. The parent is moved into the result, so the caller must go on with the
// returned value and not with what it passed in.
Expected<Built, Json> build_children(CommandContext& c, const Json& items, Built& parent,
                                     std::string_view arg) {
  for (const Json& e : items) {
    auto child = build_entry(c, e, arg);
    if (!child) return unexpected(std::move(child).error());
    parent.node->items.push_back(child->node);
    for (auto& h : child->handlers) parent.handlers.push_back(std::move(h));
  }
  // The explicit move is needed because `parent` is a reference; returning it plainly would copy
  // the node pointer and the handler list.
  return std::move(parent);
}

// Tries the accepted forms in a fixed order: existing handle, predefined, check, icon, submenu,
// plain item. The first that fits wins, so {"text": "Wrap", "checked": true, "items": []} becomes
// a check item and its `items` is ignored. Changing the order changes what such mixed objects turn
// into.
Expected<Built, Json> build_entry(CommandContext& c, const Json& v, std::string_view arg) {
  const ArgReader reader(c.call, c.call.command);
  // An existing item: [rid, kind].
  if (v.is_array() && v.size() == 2 && v[0].is_number_unsigned() && v[1].is_string()) {
    auto kind = menu::kind_from(v[1].get<std::string>());
    const auto rid = v[0].get<std::uint64_t>();
    // The bound is tested before the cast, since a larger number would wrap in 32 bits and name
    // another handle: 4294967297 would become 1. An unknown kind or too large a number falls
    // through to the general form error below.
    if (kind && rid <= 0xffffffffu) {
      if (*kind == Kind::Menu) return kind_error();
      auto node = lookup(c, static_cast<Rid>(rid), *kind);
      if (!node) return unexpected(std::move(node).error());
      // The node itself is shared, not copied, so a later change through its handle shows in each
      // menu that holds it. The handlers are empty because the item keeps whatever channel its id
      // already has.
      return Built{*node, {}};
    }
  }
  if (!v.is_object()) return unexpected(Json(reader.wrap(arg, no_form_text())));
  Common m;
  // The result is kept instead of returned on, because a predefined item does not need the other
  // common members to be valid.
  const bool common = read_common(v, m);
  // A predefined item.
  if (v.contains("item")) {
    // The text is read again since read_common may have stopped before it, for example at an `id`
    // that is a number. If the item or the text does not fit, the later forms are still tried.
    if (auto s = read_standard(v.at("item")); s && member(v, "text", m.text)) {
      Built b{std::make_shared<Node>(), {}};
      b.node->kind = Kind::Predefined;
      // Such an entry gets a generated id, and its `id`, `enabled`, `accelerator` and `handler`
      // are not used; a predefined item made by `new` does take them.
      b.node->id = menu::generate_id();
      b.node->standard = *s;
      b.node->text = m.text ? *m.text : standard_label(*s);
      return b;
    }
  }
  if (common && m.text) {
    std::optional<bool> checked;
    // A null `checked` leaves the optional empty, so {"text": "A", "checked": null} is not a check
    // item and goes on to the next forms.
    if (v.contains("checked") && member(v, "checked", checked) && checked) {
      auto b = make_node(c, Kind::Check, m, arg);
      if (b) b->node->checked = *checked;
      return b;
    }
    if (v.contains("icon")) {
      std::string error;
      if (auto icon = read_icon(c, v.at("icon"), error)) {
        auto b = make_node(c, Kind::Icon, m, arg);
        if (b) b->node->icon = std::move(icon);
        return b;
      }
      // An image that could not be obtained ends the command, while an icon value of no accepted
      // form leaves `error` empty and the entry is tried as a submenu or a plain item.
      if (!error.empty()) return unexpected(Json(error));
    }
    if (v.contains("items") && v.at("items").is_array()) {
      // Works on a copy without accelerator and handler, so make_node neither checks nor stores
      // them for a submenu entry. Their types have already been checked by read_common.
      Common sub = m;
      sub.accelerator.reset();
      sub.handler.reset();
      auto b = make_node(c, Kind::Submenu, sub, arg);
      if (!b) return b;
      return build_children(c, v.at("items"), *b, arg);
    }
    return make_node(c, Kind::MenuItem, m, arg);
  }
  return unexpected(Json(reader.wrap(arg, no_form_text())));
}

// An unknown name gives an error that lists the accepted kinds. The kind read here is only the
// page's claim; lookup compares it with the node's own kind.
Expected<Kind, Json> read_kind(CommandContext& c, std::string_view key = "kind") {
  auto name = c.args().required<std::string>(key);
  if (!name) return unexpected(Json(name.error()));
  auto kind = menu::kind_from(*name);
  if (!kind)
    return unexpected(Json(c.args().wrap(
        key, "unknown variant `" + *name +
                 "`, expected one of `Menu`, `MenuItem`, `Predefined`, `Submenu`, `Check`, "
                 "`Icon`")));
  return *kind;
}

// Called once a command has built its whole tree, so a command that fails in building registers
// nothing. One lock covers both maps for the entire list.
void register_handlers(CommandContext& c, MenuState& state,
                       const std::vector<std::pair<std::string, CallbackId>>& hs) {
  std::lock_guard<std::mutex> guard(state.channels_lock);
  for (const auto& [id, callback] : hs) {
    // try_emplace constructs a channel only when this page and callback have none yet; otherwise
    // the existing one is used and its numbering goes on. Two items naming callback 7 therefore
    // share one channel.
    auto it = state.by_callback
                  .try_emplace({c.call.view.id, callback}, c.shell, c.call.view.id, callback,
                               c.call.view.document)
                  .first;
    // An id that already has a channel is redirected to the new one, and if the list repeats an id
    // the last entry wins.
    state.channels.insert_or_assign(id, it->second);
  }
}

// The web view's document has ended, or the web view has gone: the item channels its page
// registered go with it (their items then send nothing), and the channels end. Main thread.
void drop_page_channels(MenuState& state, WebViewId view) {
  // Takes over the channels removed from both maps, so that none is destroyed while the lock is
  // held.
  std::vector<PageChannel> dropped;
  {
    std::lock_guard<std::mutex> guard(state.channels_lock);
    // Both maps must be emptied of this view's channels: a copy left in either one would keep the
    // channel from ending.
    std::erase_if(state.channels, [&](auto& entry) {
      if (entry.second.webview() != view) return false;
      dropped.push_back(std::move(entry.second));
      return true;
    });
    std::erase_if(state.by_callback, [&](auto& entry) {
      if (entry.first.first != view) return false;
      dropped.push_back(std::move(entry.second));
      return true;
    });
  }
  dropped.clear();  // outside the lock: the last copy of a channel posts its end
}

// Shows the installed menus again after a change to an object they hold. Main thread.
void refresh(CommandContext& c, MenuState& state, const Node* changed) {
  auto& platform = c.shell->platform();
  // The changed node may sit at any depth, and the whole bar is described anew. A node that no
  // installed menu contains causes no platform call, so menus can be put together before they are
  // installed.
  if (state.app_menu && menu::contains(*state.app_menu, changed))
    platform.set_menu_bar(menu::to_desc(*state.app_menu, state.about));
  for (const auto& [label, node] : state.window_menus) {
    if (!menu::contains(*node, changed)) continue;
    for (const auto& [id, w] : c.shell->windows())
      if (w.label == label) platform.set_window_menu_bar(id, menu::to_desc(*node, state.about));
  }
}

// ---- commands ---------------------------------------------------------------------------------

// A container and the kind check of the operations on containers.
Expected<NodePtr, Json> container(CommandContext& c) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return unexpected(Json(rid.error()));
  auto kind = read_kind(c);
  if (!kind) return unexpected(std::move(kind).error());
  // The kind is refused before the handle is looked up, so a wrong kind is reported as such even
  // when the rid is invalid too.
  if (!is_container(*kind)) return kind_error();
  return lookup(c, *rid, *kind);
}

// An item of any kind but Menu (text, enabled) or of the kinds an operation lists.
Expected<NodePtr, Json> item_of(CommandContext& c, std::initializer_list<Kind> kinds) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return unexpected(Json(rid.error()));
  auto kind = read_kind(c);
  if (!kind) return unexpected(std::move(kind).error());
  bool taken = false;
  for (Kind k : kinds) taken |= k == *kind;
  if (!taken) return kind_error();
  return lookup(c, *rid, *kind);
}

// At namespace scope the list's backing array lives as long as the list, so it can be handed to
// item_of again and again.
constexpr std::initializer_list<Kind> kItemKinds = {Kind::MenuItem, Kind::Predefined, Kind::Submenu,
                                                    Kind::Check, Kind::Icon};

// Builds a node from `options`, registers its callbacks and those of its children, and answers
// [rid, id]. Any error returns before registration. The new node is not in any installed menu yet,
// so no refresh is needed.
CommandResult cmd_new(CommandContext& c, MenuState& state) {
  auto kind = read_kind(c);
  if (!kind) return unexpected(std::move(kind).error());
  auto options = c.args().optional<Json>("options");
  if (!options) return unexpected(Json(options.error()));
  auto handler = c.args().optional<std::string>("handler");
  if (!handler) return unexpected(Json(handler.error()));
  const Json opts = options->value_or(Json::object());
  if (!opts.is_object())
    return unexpected(Json(c.args().wrap("options", json_type_error(opts, "struct MenuOptions"))));
  Common m;
  std::optional<bool> checked;
  if (!read_common(opts, m) || !member(opts, "checked", checked))
    return unexpected(Json(c.args().wrap("options", "invalid type in struct MenuOptions")));
  // The callback comes from the separate `handler` argument, which replaces a `handler` inside the
  // options even when the argument is absent. The one in the options only has its type checked.
  m.handler = *handler;
  // Starts out as an error merely to have a value; the switch assigns the real result.
  Expected<Built, Json> built = unexpected(Json(nullptr));
  switch (*kind) {
    case Kind::Menu:
    case Kind::Submenu: {
      // Only the accelerator is dropped here, so a menu or submenu made by `new` keeps its
      // handler, unlike a submenu described inside `items`.
      Common sub = m;
      sub.accelerator.reset();
      built = make_node(c, *kind, sub, "handler");
      if (built && opts.contains("items")) {
        if (!opts.at("items").is_array())
          return unexpected(
              Json(c.args().wrap("options", json_type_error(opts.at("items"), "a sequence"))));
        // The result replaces `built`, whose content was moved into it.
        built = build_children(c, opts.at("items"), *built, "options");
      }
      break;
    }
    case Kind::Predefined: {
      std::optional<menu::StandardItem> s;
      if (opts.contains("item")) s = read_standard(opts.at("item"));
      if (!s)
        return unexpected(Json(c.args().wrap("options", "a predefined item needs a valid `item`")));
      built = make_node(c, Kind::Predefined, m, "handler");
      if (built) {
        // make_node has set an empty text when none was given, so the standard label is put in
        // only in that case; a given text, even an empty one, stays.
        built->node->standard = *s;
        if (!m.text) built->node->text = standard_label(*s);
      }
      break;
    }
    case Kind::MenuItem:
    case Kind::Check:
    case Kind::Icon:
      built = make_node(c, *kind, m, "handler");
      if (built && *kind == Kind::Check) built->node->checked = checked.value_or(false);
      // A missing or null icon leaves the item without one, while any other value must be readable
      // or the command fails.
      if (built && *kind == Kind::Icon && opts.contains("icon") && !opts.at("icon").is_null()) {
        std::string error;
        auto icon = read_icon(c, opts.at("icon"), error);
        if (!icon)
          return unexpected(Json(error.empty() ? c.args().wrap("options", no_form_text()) : error));
        built->node->icon = std::move(icon);
      }
      break;
  }
  if (!built) return unexpected(std::move(built).error());
  register_handlers(c, state, built->handlers);
  return pair_of(c, built->node);
}

// append, prepend, insert.
CommandResult add_items(CommandContext& c, MenuState& state, int where) {
  auto target = container(c);
  if (!target) return unexpected(std::move(target).error());
  auto items = c.args().required<std::vector<Json>>("items");
  if (!items) return unexpected(Json(items.error()));
  // `where` is -1 for prepend, 0 for append and 1 for insert. Insert then replaces the end
  // position with the requested one, cut to the list's length: position 10 in a list of 3 gives 3,
  // the same as append.
  std::size_t at = where < 0 ? 0 : (*target)->items.size();
  if (where == 1) {
    auto position = c.args().required<std::uint64_t>("position");
    if (!position) return unexpected(Json(position.error()));
    at = std::min<std::size_t>(*position, (*target)->items.size());
  }
  // The nodes are gathered first and put into the target only when every entry has been read, so
  // an error in the third entry does not leave the first two in the menu.
  std::vector<NodePtr> nodes;
  std::vector<std::pair<std::string, CallbackId>> handlers;
  for (const Json& e : *items) {
    auto b = build_entry(c, e, "items");
    if (!b) return unexpected(std::move(b).error());
    // Refuses an entry that contains the target, such as adding A to B while B is inside A. That
    // would close a loop in the tree, and the shared pointers in it would keep each other alive.
    if (menu::contains(*b->node, target->get()))
      return unexpected(Json("menu error: a menu cannot hold itself"));
    nodes.push_back(b->node);
    for (auto& h : b->handlers) handlers.push_back(std::move(h));
  }
  register_handlers(c, state, handlers);
  auto& list = (*target)->items;
  // Inserted as one range, which keeps the page's order: prepending A, B to a menu with C gives A,
  // B, C.
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), nodes.begin(), nodes.end());
  refresh(c, state, target->get());
  return Json(nullptr);
}

CommandResult cmd_remove(CommandContext& c, MenuState& state) {
  auto target = container(c);
  if (!target) return unexpected(std::move(target).error());
  auto item = c.args().required<Json>("item");
  if (!item) return unexpected(Json(item.error()));
  const Json& v = *item;
  // The types are tested before the number is read, and the range before it is cast to Rid further
  // down.
  if (!v.is_array() || v.size() != 2 || !v[0].is_number_unsigned() || !v[1].is_string() ||
      v[0].get<std::uint64_t>() > 0xffffffffu)
    return unexpected(Json(c.args().wrap("item", json_type_error(v, "a tuple of size 2"))));
  auto kind = menu::kind_from(v[1].get<std::string>());
  if (!kind || *kind == Kind::Menu) return kind_error();
  auto node = lookup(c, static_cast<Rid>(v[0].get<std::uint64_t>()), *kind);
  if (!node) return unexpected(std::move(node).error());
  auto& list = (*target)->items;
  // Compares node pointers, not ids, so of two items with the same id the one behind the handle is
  // removed. If the menu holds that node twice, the first place is taken out.
  auto it = std::find(list.begin(), list.end(), *node);
  if (it == list.end()) return unexpected(Json("menu error: the item is not in this menu"));
  list.erase(it);
  refresh(c, state, target->get());
  return Json(nullptr);
}

CommandResult cmd_remove_at(CommandContext& c, MenuState& state) {
  auto target = container(c);
  if (!target) return unexpected(std::move(target).error());
  auto position = c.args().required<std::uint64_t>("position");
  if (!position) return unexpected(Json(position.error()));
  auto& list = (*target)->items;
  // A position past the end is answered with null and not with an error: in a menu of 3 items,
  // position 3 removes nothing.
  if (*position >= list.size()) return Json(nullptr);
  // This copy keeps the node alive across the erase, so that it can still be given a handle for
  // the answer.
  NodePtr removed = list[*position];
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(*position));
  refresh(c, state, target->get());
  return triple_of(c, removed);
}

CommandResult cmd_items(CommandContext& c) {
  auto target = container(c);
  if (!target) return unexpected(std::move(target).error());
  Json out = Json::array();
  // Each listed item goes through the handle table, so the page gets a rid it can use for every
  // one of them.
  for (const auto& n : (*target)->items) out.push_back(triple_of(c, n));
  return out;
}

CommandResult cmd_get(CommandContext& c) {
  auto target = container(c);
  if (!target) return unexpected(std::move(target).error());
  auto id = c.args().required<std::string>("id");
  if (!id) return unexpected(Json(id.error()));
  NodePtr found = menu::find_by_id(**target, *id);
  // An id that is not found is an ordinary answer, null, and not an error.
  return found ? triple_of(c, found) : Json(nullptr);
}

// The window a `window` argument names (absent: the calling window); nullopt when none has it.
std::optional<platform::WindowId> window_named(CommandContext& c,
                                               const std::optional<std::string>& label) {
  const std::string& want = label ? *label : c.call.view.window_label;
  for (const auto& [id, w] : c.shell->windows())
    if (w.label == want) return id;
  return std::nullopt;
}

// Runs `fn` on the main thread with the reply it answers; a dropped post rejects the call.
CommandResult on_main(CommandContext& c, std::function<void(CommandContext&)> fn) {
  // The context is copied because the posted work runs after the command has returned, when the
  // reference may no longer be valid. Deferred tells the caller that the answer comes later, so
  // each path through `fn` has to resolve the reply.
  auto context = std::make_shared<CommandContext>(c);
  c.shell->post_to_main([context, fn = std::move(fn)] { fn(*context); });
  return Deferred{};
}

// Reads and checks its arguments at once, so mistakes are reported directly; showing the menu is
// left to the main thread. The call is answered when the menu closes.
CommandResult cmd_popup(CommandContext& c) {
  auto target = container(c);
  if (!target) return unexpected(std::move(target).error());
  auto window = c.args().optional<std::string>("window");
  if (!window) return unexpected(Json(window.error()));
  auto at = c.args().optional<Json>("at");
  if (!at) return unexpected(Json(at.error()));
  struct Point {
    double x, y;
    bool physical;
  };
  std::optional<Point> point;
  if (*at) {
    const Json& p = **at;
    auto bad = [&] { return unexpected(Json(c.args().wrap("at", no_form_text()))); };
    if (!p.is_object() || p.size() != 1) return bad();
    const bool physical = p.contains("Physical");
    // Binds to the inner object, or to `p` itself when neither key is present, which the address
    // comparison below detects. That works only because each branch yields a reference and no
    // copy.
    const Json& xy = physical ? p.at("Physical") : p.contains("Logical") ? p.at("Logical") : p;
    if (&xy == &p || !xy.is_object() || !xy.contains("x") || !xy.contains("y")) return bad();
    // Physical coordinates must be whole numbers, logical ones may have fractions: {"Logical":
    // {"x": 10.5, "y": 4}} is taken, the same values under "Physical" are not.
    if (physical ? !(xy.at("x").is_number_integer() && xy.at("y").is_number_integer())
                 : !(xy.at("x").is_number() && xy.at("y").is_number()))
      return bad();
    point = Point{xy.at("x").get<double>(), xy.at("y").get<double>(), physical};
  }
  // The captured pointer keeps the menu alive until the posted work runs, even if its handle is
  // closed before then.
  NodePtr menu = *target;
  auto label = *window;
  return on_main(c, [menu, label, point](CommandContext& ctx) {
    // The label is resolved here and not when the arguments are read, because windows can come and
    // go before this runs.
    auto id = window_named(ctx, label);
    // A page that has gone meanwhile gets the answer of a menu closed without a choice.
    if (!id || !ctx.shell->page_current(ctx.call.view))
      return ctx.reply.resolve_value(Json(nullptr));
    std::optional<std::pair<double, double>> where;
    if (point) {  // physical pixels are logical pixels times the window's scale factor
      const auto info = ctx.shell->platform().window_info(*id);
      // A physical x of 300 in a window with scale factor 1.5 becomes 200; logical points, and
      // windows without info, are divided by 1.
      const double scale = point->physical && info ? info->scale_factor : 1.0;
      where = std::pair{point->x / scale, point->y / scale};
    }
    // Closed, with that answer, when the page goes while it is open.
    ctx.shell->platform().popup_menu(*id, ctx.call.view.id, menu::to_desc(*menu, {}), where,
                                     [reply = ctx.reply] { reply.resolve_value(Json(nullptr)); });
  });
}

CommandResult cmd_set_as_app_menu(CommandContext& c, const StatePtr& state) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return unexpected(Json(rid.error()));
  auto node = lookup(c, *rid, Kind::Menu);
  if (!node) return unexpected(std::move(node).error());
  return on_main(c, [state, menu = *node](CommandContext& ctx) {
    // The swap happens on the main thread, where the installed menus may be touched. The previous
    // menu is returned through a fresh entry in the caller's handle table, so the page can put it
    // back later.
    NodePtr old = std::exchange(state->app_menu, menu);
    ctx.shell->platform().set_menu_bar(menu::to_desc(*menu, state->about));
    ctx.reply.resolve_value(old ? pair_of(ctx, old) : Json(nullptr));
  });
}

CommandResult cmd_set_as_window_menu(CommandContext& c, const StatePtr& state) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return unexpected(Json(rid.error()));
  auto window = c.args().optional<std::string>("window");
  if (!window) return unexpected(Json(window.error()));
  auto node = lookup(c, *rid, Kind::Menu);
  if (!node) return unexpected(std::move(node).error());
  return on_main(c, [state, menu = *node, label = *window](CommandContext& ctx) {
    auto id = window_named(ctx, label);
    // With no such window the stored menus stay as they are and the answer is null.
    if (!id) return ctx.reply.resolve_value(Json(nullptr));
    const std::string name = label ? *label : ctx.call.view.window_label;
    // For a new label operator[] creates a null entry, which the next line fills at once. No
    // return may come between the two, since refresh and on_activated use the stored nodes without
    // a null check.
    NodePtr old = state->window_menus[name];
    state->window_menus[name] = menu;
    ctx.shell->platform().set_window_menu_bar(*id, menu::to_desc(*menu, state->about));
    // A window shows the application's menu until it gets its own.
    if (!old) old = state->app_menu;
    ctx.reply.resolve_value(old ? pair_of(ctx, old) : Json(nullptr));
  });
}

// The two roles that only macOS's application menu has: accepted, with nothing to change here.
CommandResult cmd_nsapp_role(CommandContext& c) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return unexpected(Json(rid.error()));
  // The handle is still checked, so a rid that does not name a submenu is an error here too.
  auto node = lookup(c, *rid, Kind::Submenu);
  if (!node) return unexpected(std::move(node).error());
  return Json(nullptr);
}

CommandResult cmd_text(CommandContext& c) {
  auto node = item_of(c, kItemKinds);
  if (!node) return unexpected(std::move(node).error());
  return Json((*node)->text);
}

CommandResult cmd_set_text(CommandContext& c, MenuState& state) {
  auto node = item_of(c, kItemKinds);
  if (!node) return unexpected(std::move(node).error());
  auto text = c.args().required<std::string>("text");
  if (!text) return unexpected(Json(text.error()));
  (*node)->text = *text;
  refresh(c, state, node->get());
  return Json(nullptr);
}

CommandResult cmd_is_enabled(CommandContext& c) {
  auto node = item_of(c, kItemKinds);
  if (!node) return unexpected(std::move(node).error());
  return Json((*node)->enabled);
}

CommandResult cmd_set_enabled(CommandContext& c, MenuState& state) {
  auto node = item_of(c, kItemKinds);
  if (!node) return unexpected(std::move(node).error());
  auto enabled = c.args().required<bool>("enabled");
  if (!enabled) return unexpected(Json(enabled.error()));
  (*node)->enabled = *enabled;
  refresh(c, state, node->get());
  return Json(nullptr);
}

CommandResult cmd_set_accelerator(CommandContext& c, MenuState& state) {
  // Predefined items and submenus are left out, so naming either of those kinds gives the kind
  // error.
  auto node = item_of(c, {Kind::MenuItem, Kind::Check, Kind::Icon});
  if (!node) return unexpected(std::move(node).error());
  auto accelerator = c.args().optional<std::string>("accelerator");
  if (!accelerator) return unexpected(Json(accelerator.error()));
  // Checked before the node is touched, so a bad accelerator leaves the old one in place. Leaving
  // the argument out clears it.
  if (*accelerator) {
    if (auto ok = menu::check_accelerator(**accelerator); !ok)
      return unexpected(Json("menu error: " + ok.error()));
  }
  (*node)->accelerator = accelerator->value_or("");
  refresh(c, state, node->get());
  return Json(nullptr);
}

CommandResult cmd_is_checked(CommandContext& c) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return unexpected(Json(rid.error()));
  // Takes no `kind` argument: the kind is fixed, and a handle to any other sort of item counts as
  // invalid.
  auto node = lookup(c, *rid, Kind::Check);
  if (!node) return unexpected(std::move(node).error());
  return Json((*node)->checked);
}

CommandResult cmd_set_checked(CommandContext& c, MenuState& state) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return unexpected(Json(rid.error()));
  auto checked = c.args().required<bool>("checked");
  if (!checked) return unexpected(Json(checked.error()));
  auto node = lookup(c, *rid, Kind::Check);
  if (!node) return unexpected(std::move(node).error());
  (*node)->checked = *checked;
  refresh(c, state, node->get());
  return Json(nullptr);
}

CommandResult cmd_set_icon(CommandContext& c, MenuState& state) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return unexpected(Json(rid.error()));
  auto icon = c.args().optional<Json>("icon");
  if (!icon) return unexpected(Json(icon.error()));
  auto node = lookup(c, *rid, Kind::Icon);
  if (!node) return unexpected(std::move(node).error());
  // The icon is read completely before it is stored, so a failure keeps the old one. Without a
  // value the icon is removed.
  if (*icon) {
    std::string error;
    auto read = read_icon(c, **icon, error);
    if (!read)
      return unexpected(Json(error.empty() ? c.args().wrap("icon", no_form_text()) : error));
    (*node)->icon = std::move(read);
  } else {
    (*node)->icon.reset();
  }
  refresh(c, state, node->get());
  return Json(nullptr);
}

// An activated item: a check item turns, and the item's channel, if any, gets its id. Main
// thread.
void on_activated(Shell& shell, MenuState& state, const std::string& activated) {
  // A copy: showing the menus again below replaces the description `activated` may point into.
  const std::string id = activated;
  // Copies of the pointers, with the application's menu first, followed by the window menus in
  // label order.
  std::vector<NodePtr> roots;
  if (state.app_menu) roots.push_back(state.app_menu);
  for (const auto& [label, node] : state.window_menus) roots.push_back(node);
  for (const auto& root : roots) {
    NodePtr item = menu::find_by_id(*root, id);
    if (item && item->kind == Kind::Check) {
      // Turned once, then the loop ends: if the same node hangs in the application's menu and in a
      // window's, a second turn would undo the first.
      item->checked = !item->checked;
      // Shown again once the menu that was chosen from has closed: rebuilding the bar now would
      // destroy it while it still holds the keyboard.
      shell.post_to_main([&shell, weak = std::weak_ptr<MenuState>(state.shared_from_this())] {
        // The state is reached through a weak pointer because the part may be gone by the time
        // this runs. The menus are read then, not captured now, so a menu installed in between is
        // the one shown.
        auto s = weak.lock();
        if (!s) return;
        if (s->app_menu) shell.platform().set_menu_bar(menu::to_desc(*s->app_menu, s->about));
        for (const auto& [label, node] : s->window_menus)
          for (const auto& [wid, w] : shell.windows())
            if (w.label == label)
              shell.platform().set_window_menu_bar(wid, menu::to_desc(*node, s->about));
      });
      break;
    }
  }
  // The channel is copied under the lock and used after its release, so sending never holds up
  // registration or the end of a page. The lookup goes by id alone, whether or not an installed
  // menu holds the item.
  std::optional<PageChannel> channel;
  {
    std::lock_guard<std::mutex> guard(state.channels_lock);
    auto it = state.channels.find(id);
    if (it != state.channels.end()) channel = it->second;
  }
  if (channel) (void)channel->send(Json(id));
}

}  // namespace

PluginPtr create_menu_part() {
  // Must be owned by a shared_ptr, since on_activated calls shared_from_this, which throws
  // std::bad_weak_ptr otherwise.
  auto state = std::make_shared<MenuState>();
  // Adapts functions that take the state to the command signature. Each resulting command holds
  // its own shared pointer, so the state lives at least as long as the command list.
  auto main = [state](CommandResult (*fn)(CommandContext&, MenuState&)) {
    return [state, fn](CommandContext& c) { return fn(c, *state); };
  };
  auto plain = [](CommandResult (*fn)(CommandContext&)) { return CommandFn(fn); };
  // Commands that read or edit nodes directly run in Main mode. The three in Task mode (popup,
  // set_as_app_menu, set_as_window_menu) only check their arguments there and do the rest through
  // on_main.
  auto p = make_plugin(
      "menu",
      {
          {"new", RunMode::Main, main(cmd_new)},
          {"create_default", RunMode::Main,
           [](CommandContext& c) -> CommandResult {
             const auto& id = c.shell->context().identity;
             // The menu is only handed to the page; it does not become the application's menu
             // until the page calls set_as_app_menu.
             return pair_of(c, menu::standard_menu(id.name, id.version.to_string()));
           }},
          {"append", RunMode::Main, [state](CommandContext& c) { return add_items(c, *state, 0); }},
          {"prepend", RunMode::Main,
           [state](CommandContext& c) { return add_items(c, *state, -1); }},
          {"insert", RunMode::Main, [state](CommandContext& c) { return add_items(c, *state, 1); }},
          {"remove", RunMode::Main, main(cmd_remove)},
          {"remove_at", RunMode::Main, main(cmd_remove_at)},
          {"items", RunMode::Main, plain(cmd_items)},
          {"get", RunMode::Main, plain(cmd_get)},
          {"popup", RunMode::Task, plain(cmd_popup)},
          {"set_as_app_menu", RunMode::Task,
           [state](CommandContext& c) { return cmd_set_as_app_menu(c, state); }},
          {"set_as_window_menu", RunMode::Task,
           [state](CommandContext& c) { return cmd_set_as_window_menu(c, state); }},
          {"set_as_windows_menu_for_nsapp", RunMode::Main, plain(cmd_nsapp_role)},
          {"set_as_help_menu_for_nsapp", RunMode::Main, plain(cmd_nsapp_role)},
          {"text", RunMode::Main, plain(cmd_text)},
          {"set_text", RunMode::Main, main(cmd_set_text)},
          {"is_enabled", RunMode::Main, plain(cmd_is_enabled)},
          {"set_enabled", RunMode::Main, main(cmd_set_enabled)},
          {"set_accelerator", RunMode::Main, main(cmd_set_accelerator)},
          {"is_checked", RunMode::Main, plain(cmd_is_checked)},
          {"set_checked", RunMode::Main, main(cmd_set_checked)},
          {"set_icon", RunMode::Main, main(cmd_set_icon)},
      });
  p->initialize = [state](Shell& shell) -> Status<> {
    // The standard menu the application starts with is the first application menu.
    const auto& id = shell.context().identity;
    state->about = {id.name, id.version.to_string()};
    // Only recorded here, with no call to set_menu_bar. The first set_as_app_menu then has this
    // menu to return as the previous one.
    state->app_menu = menu::standard_menu(id.name, id.version.to_string());
    // The listener and the page hook hold the state weakly, so the shell's callbacks do not keep
    // it alive; once it is gone they do nothing.
    std::weak_ptr<MenuState> weak = state;
    shell.set_menu_listener([weak, &shell](const std::string& item) {
      if (auto s = weak.lock()) on_activated(shell, *s, item);
    });
    shell.add_page_hook([weak](WebViewId view) {
      if (auto s = weak.lock()) drop_page_channels(*s, view);
    });
    return Ok{};
  };
  return p;
}

}  // namespace orvel
