#include "shell/commands/menu/menu_display.h"

#include <optional>
#include <string>
#include <utility>

#include "shell/commands/menu/menu_handles.h"
#include "shell/commands/menu/menu_items.h"
#include "shell/core/shell.h"

namespace orvel::menu {
namespace {

// The window a `window` argument names (absent: the calling window); nullopt when none has it.
// Main thread.
std::optional<platform::WindowId> window_named(CommandContext& c,
                                               const std::optional<std::string>& label) {
  const std::string& want = label ? *label : c.call.view.window_label;
  for (const auto& [id, w] : c.shell->windows())
    if (w.label == want) return id;
  return std::nullopt;
}

// Where a context menu opens: a point of the content area, in logical or physical pixels.
struct Point {
  double x, y;
  bool physical;
};

// The `at` argument: {"Logical": {x, y}} or {"Physical": {x, y}} (whole numbers).
Expected<std::optional<Point>, Json> read_point(CommandContext& c) {
  auto at = c.args().optional<Json>("at");
  if (!at) return unexpected(Json(at.error()));
  if (!*at) return std::optional<Point>{};
  const Json& p = **at;
  auto bad = [&] { return unexpected(Json(c.args().wrap("at", no_form_text()))); };
  if (!p.is_object() || p.size() != 1) return bad();
  const bool physical = p.contains("Physical");
  const Json& xy = physical ? p.at("Physical") : p.contains("Logical") ? p.at("Logical") : p;
  if (&xy == &p || !xy.is_object() || !xy.contains("x") || !xy.contains("y")) return bad();
  if (physical ? !(xy.at("x").is_number_integer() && xy.at("y").is_number_integer())
               : !(xy.at("x").is_number() && xy.at("y").is_number()))
    return bad();
  return std::optional<Point>{Point{xy.at("x").get<double>(), xy.at("y").get<double>(), physical}};
}

}  // namespace

CommandResult cmd_popup(CommandContext& c) {
  auto target = container(c);
  if (!target) return unexpected(std::move(target).error());
  auto window = c.args().optional<std::string>("window");
  if (!window) return unexpected(Json(window.error()));
  auto point = read_point(c);
  if (!point) return unexpected(std::move(point).error());
  return continue_in(
      RunMode::Main, c,
      [menu = *target, label = *window, point = *point](CommandContext& ctx) -> CommandResult {
        auto id = window_named(ctx, label);
        // A page that has gone meanwhile gets the answer of a menu closed without a choice.
        if (!id || !ctx.shell->page_current(ctx.call.view)) return Json(nullptr);
        std::optional<std::pair<double, double>> where;
        if (point) {  // physical pixels are logical pixels times the window's scale factor
          const auto info = ctx.shell->platform().window_info(*id);
          const double scale = point->physical && info ? info->scale_factor : 1.0;
          where = std::pair{point->x / scale, point->y / scale};
        }
        // Closed, with that answer, when the page goes while it is open.
        ctx.shell->platform().popup_menu(
            *id, ctx.call.view.id, to_desc(*menu, {}), where,
            [reply = ctx.reply] { reply.resolve_value(Json(nullptr)); });
        return Deferred{};
      });
}

CommandResult cmd_set_as_app_menu(CommandContext& c, const StatePtr& state) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return unexpected(Json(rid.error()));
  auto node = lookup(c, *rid, Kind::Menu);
  if (!node) return unexpected(std::move(node).error());
  return continue_in(RunMode::Main, c, [state, menu = *node](CommandContext& ctx) {
    NodePtr old = std::exchange(state->app_menu, menu);
    ctx.shell->platform().set_menu_bar(to_desc(*menu, state->about));
    return CommandResult(old ? pair_of(ctx, old) : Json(nullptr));
  });
}

CommandResult cmd_set_as_window_menu(CommandContext& c, const StatePtr& state) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return unexpected(Json(rid.error()));
  auto window = c.args().optional<std::string>("window");
  if (!window) return unexpected(Json(window.error()));
  auto node = lookup(c, *rid, Kind::Menu);
  if (!node) return unexpected(std::move(node).error());
  return continue_in(RunMode::Main, c, [state, menu = *node, label = *window](CommandContext& ctx) {
    auto id = window_named(ctx, label);
    if (!id) return CommandResult(Json(nullptr));
    const std::string name = label ? *label : ctx.call.view.window_label;
    NodePtr old = state->window_menus[name];
    state->window_menus[name] = menu;
    ctx.shell->platform().set_window_menu_bar(*id, to_desc(*menu, state->about));
    // A window shows the application's menu until it gets its own.
    if (!old) old = state->app_menu;
    return CommandResult(old ? pair_of(ctx, old) : Json(nullptr));
  });
}

}  // namespace orvel::menu
