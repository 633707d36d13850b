#include "shell/commands/menu/menu_commands.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

#include "shell/commands/menu/menu_activation.h"
#include "shell/commands/menu/menu_display.h"
#include "shell/commands/menu/menu_handles.h"
#include "shell/commands/menu/menu_items.h"
#include "shell/commands/menu/menu_model.h"
#include "shell/commands/menu/menu_state.h"
#include "shell/core/shell.h"

namespace orvel::menu {
namespace {

constexpr std::initializer_list<Kind> kItemKinds = {Kind::MenuItem, Kind::Predefined, Kind::Submenu,
                                                    Kind::Check, Kind::Icon};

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
  m.handler = *handler;
  Expected<Built, Json> built = unexpected(Json(nullptr));
  switch (*kind) {
    case Kind::Menu:
    case Kind::Submenu: {
      Common sub = m;
      sub.accelerator.reset();
      built = make_node(c, *kind, sub, "handler");
      if (built && opts.contains("items")) {
        if (!opts.at("items").is_array())
          return unexpected(
              Json(c.args().wrap("options", json_type_error(opts.at("items"), "a sequence"))));
        built = build_children(c, opts.at("items"), *built, "options");
      }
      break;
    }
    case Kind::Predefined: {
      std::optional<StandardItem> s;
      if (opts.contains("item")) s = read_standard(opts.at("item"));
      if (!s)
        return unexpected(Json(c.args().wrap("options", "a predefined item needs a valid `item`")));
      built = make_node(c, Kind::Predefined, m, "handler");
      if (built) {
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
  std::size_t at = where < 0 ? 0 : (*target)->items.size();
  if (where == 1) {
    auto position = c.args().required<std::uint64_t>("position");
    if (!position) return unexpected(Json(position.error()));
    at = std::min<std::size_t>(*position, (*target)->items.size());
  }
  std::vector<NodePtr> nodes;
  std::vector<std::pair<std::string, CallbackId>> handlers;
  for (const Json& e : *items) {
    auto b = build_entry(c, e, "items");
    if (!b) return unexpected(std::move(b).error());
    if (contains(*b->node, target->get()))
      return unexpected(Json("menu error: a menu cannot hold itself"));
    nodes.push_back(b->node);
    for (auto& h : b->handlers) handlers.push_back(std::move(h));
  }
  register_handlers(c, state, handlers);
  auto& list = (*target)->items;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), nodes.begin(), nodes.end());
  show_installed(*c.shell, state, target->get());
  return Json(nullptr);
}

CommandResult cmd_remove(CommandContext& c, MenuState& state) {
  auto target = container(c);
  if (!target) return unexpected(std::move(target).error());
  auto item = c.args().required<Json>("item");
  if (!item) return unexpected(Json(item.error()));
  const Json& v = *item;
  if (!v.is_array() || v.size() != 2 || !v[0].is_number_unsigned() || !v[1].is_string() ||
      v[0].get<std::uint64_t>() > 0xffffffffu)
    return unexpected(Json(c.args().wrap("item", json_type_error(v, "a tuple of size 2"))));
  auto kind = kind_from(v[1].get<std::string>());
  if (!kind || *kind == Kind::Menu) return kind_error();
  auto node = lookup(c, static_cast<Rid>(v[0].get<std::uint64_t>()), *kind);
  if (!node) return unexpected(std::move(node).error());
  auto& list = (*target)->items;
  auto it = std::find(list.begin(), list.end(), *node);
  if (it == list.end()) return unexpected(Json("menu error: the item is not in this menu"));
  list.erase(it);
  show_installed(*c.shell, state, target->get());
  return Json(nullptr);
}

CommandResult cmd_remove_at(CommandContext& c, MenuState& state) {
  auto target = container(c);
  if (!target) return unexpected(std::move(target).error());
  auto position = c.args().required<std::uint64_t>("position");
  if (!position) return unexpected(Json(position.error()));
  auto& list = (*target)->items;
  if (*position >= list.size()) return Json(nullptr);
  NodePtr removed = list[*position];
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(*position));
  show_installed(*c.shell, state, target->get());
  return triple_of(c, removed);
}

CommandResult cmd_items(CommandContext& c) {
  auto target = container(c);
  if (!target) return unexpected(std::move(target).error());
  Json out = Json::array();
  for (const auto& n : (*target)->items) out.push_back(triple_of(c, n));
  return out;
}

CommandResult cmd_get(CommandContext& c) {
  auto target = container(c);
  if (!target) return unexpected(std::move(target).error());
  auto id = c.args().required<std::string>("id");
  if (!id) return unexpected(Json(id.error()));
  NodePtr found = find_by_id(**target, *id);
  return found ? triple_of(c, found) : Json(nullptr);
}

// The two roles that only macOS's application menu has: accepted, with nothing to change here.
CommandResult cmd_nsapp_role(CommandContext& c) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return unexpected(Json(rid.error()));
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
  show_installed(*c.shell, state, node->get());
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
  show_installed(*c.shell, state, node->get());
  return Json(nullptr);
}

CommandResult cmd_set_accelerator(CommandContext& c, MenuState& state) {
  auto node = item_of(c, {Kind::MenuItem, Kind::Check, Kind::Icon});
  if (!node) return unexpected(std::move(node).error());
  auto accelerator = c.args().optional<std::string>("accelerator");
  if (!accelerator) return unexpected(Json(accelerator.error()));
  if (*accelerator) {
    if (auto ok = check_accelerator(**accelerator); !ok)
      return unexpected(Json("menu error: " + ok.error()));
  }
  (*node)->accelerator = accelerator->value_or("");
  show_installed(*c.shell, state, node->get());
  return Json(nullptr);
}

CommandResult cmd_is_checked(CommandContext& c) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return unexpected(Json(rid.error()));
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
  show_installed(*c.shell, state, node->get());
  return Json(nullptr);
}

CommandResult cmd_set_icon(CommandContext& c, MenuState& state) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return unexpected(Json(rid.error()));
  auto icon = c.args().optional<Json>("icon");
  if (!icon) return unexpected(Json(icon.error()));
  auto node = lookup(c, *rid, Kind::Icon);
  if (!node) return unexpected(std::move(node).error());
  if (*icon) {
    std::string error;
    auto read = read_icon(c, **icon, error);
    if (!read)
      return unexpected(Json(error.empty() ? c.args().wrap("icon", no_form_text()) : error));
    (*node)->icon = std::move(read);
  } else {
    (*node)->icon.reset();
  }
  show_installed(*c.shell, state, node->get());
  return Json(nullptr);
}

CommandList command_list(const StatePtr& state) {
  auto main = [state](CommandResult (*fn)(CommandContext&, MenuState&)) {
    return [state, fn](CommandContext& c) { return fn(c, *state); };
  };
  auto plain = [](CommandResult (*fn)(CommandContext&)) { return CommandFn(fn); };
  return {
      {"new", RunMode::Main, main(cmd_new)},
      {"create_default", RunMode::Main,
       [](CommandContext& c) -> CommandResult {
         const auto& id = c.shell->context().identity;
         return pair_of(c, standard_menu(id.name, id.version.to_string()));
       }},
      {"append", RunMode::Main, [state](CommandContext& c) { return add_items(c, *state, 0); }},
      {"prepend", RunMode::Main, [state](CommandContext& c) { return add_items(c, *state, -1); }},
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
  };
}

// Main thread, when the application is built.
Status<> start(Shell& shell, const StatePtr& state) {
  // The standard menu the application starts with is the first application menu.
  const auto& id = shell.context().identity;
  state->about = {id.name, id.version.to_string()};
  state->app_menu = standard_menu(id.name, id.version.to_string());
  std::weak_ptr<MenuState> weak = state;
  shell.set_menu_listener([weak, &shell](const std::string& item) {
    if (auto s = weak.lock()) on_activated(shell, *s, item);
  });
  shell.add_page_hook([weak](WebViewId view) {
    if (auto s = weak.lock()) drop_page_channels(*s, view);
  });
  return Ok{};
}

}  // namespace
}  // namespace orvel::menu

namespace orvel {

PluginPtr create_menu_part() {
  auto state = std::make_shared<menu::MenuState>();
  auto p = make_plugin("menu", menu::command_list(state));
  p->initialize = [state](Shell& shell) { return menu::start(shell, state); };
  return p;
}

}  // namespace orvel
