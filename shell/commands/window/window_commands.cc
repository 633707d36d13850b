/*
 * Serves the page's window commands, nearly all of them built from small wrappers around one
 * lookup. on_window reads the label, moves to the main thread and finds the window record;
 * info_getter adds a fetch of the platform's window state, and flag narrows that to one boolean
 * member. The platform is asked anew on each call, and no state is kept between commands. An
 * unknown label is an error, whereas a missing monitor is a normal null answer.
 */
#include "shell/commands/window/window_commands.h"

#include <functional>
#include <optional>

#include "shell/commands/main_query.h"
#include "shell/commands/window/window_values.h"
#include "shell/scripts/embedded_js.h"

namespace orvel {
namespace {

constexpr std::string_view kWindowNotFound = "window not found";

// Main thread: the window a label names; empty names the calling window.
const WindowRecord* find_window(Shell& shell, const std::string& label) {
  // The label is compared as it stands; callers put the calling window's label in place of an
  // empty one beforehand. The first match wins, and nullptr means none.
  for (const auto& [id, w] : shell.windows())
    if (w.label == label) return &w;
  return nullptr;
}

using InfoFn = std::function<OrderedJson(const platform::WindowInfo&)>;
using WindowFn = std::function<MainAnswer(Shell&, const WindowRecord&)>;

// A getter on the labelled window: reads `label`, then asks the main thread.
CommandFn on_window(WindowFn fn) {
  // fn is moved into the handler once, but the lambda below copies it, because the handler stays
  // registered and may run many times.
  return [fn = std::move(fn)](CommandContext& c) -> CommandResult {
    auto label = c.args().optional<std::string>("label");
    if (!label) return fail(std::move(label).error());
    std::string name = label->value_or("");
    if (name.empty()) name = c.call.view.window_label;
    // The record is found and used within this one lambda, so the pointer does not leave the main
    // thread's turn.
    return answer_from_main(c, [fn, name](Shell& shell) -> MainAnswer {
      const WindowRecord* w = find_window(shell, name);
      if (w == nullptr) return unexpected(std::string(kWindowNotFound));
      return fn(shell, *w);
    });
  };
}

// A getter of one value of the window's state.
CommandFn info_getter(InfoFn fn) {
  return on_window([fn = std::move(fn)](Shell& shell, const WindowRecord& w) -> MainAnswer {
    auto info = shell.platform().window_info(w.id);
    // The record can exist while the platform has no state to give for it; the page then sees the
    // same text as for an unknown label.
    if (!info) return unexpected(std::string(kWindowNotFound));
    return fn(*info);
  });
}

CommandFn flag(bool platform::WindowInfo::*member) {
  // The member pointer is fixed when the command table is built, and the value is read from the
  // fresh state of each call.
  return info_getter([member](const platform::WindowInfo& i) { return OrderedJson(i.*member); });
}

OrderedJson monitor_or_null(const std::optional<platform::MonitorInfo>& m) {
  return m ? monitor_json(*m) : OrderedJson(nullptr);
}

// The main display: the one the system marks primary, else the first.
std::optional<platform::MonitorInfo> primary(const std::vector<platform::MonitorInfo>& all) {
  // The fallback to the first entry waits until the whole list has been searched, so a marked
  // display wins wherever it stands. Only an empty list gives nothing.
  for (const auto& m : all)
    if (m.primary) return m;
  if (!all.empty()) return all.front();
  return std::nullopt;
}

bool contains(const platform::PixelRect& r, double x, double y) {
  // Left and top edges belong to the rectangle, right and bottom edges do not. With one display at
  // x 0, width 1920, and the next at x 1920, the point x 1920 falls only in the second. The sums
  // are made in double, so they cannot overflow as integers.
  return x >= r.x && y >= r.y && x < static_cast<double>(r.x) + r.width &&
         y < static_cast<double>(r.y) + r.height;
}

CommandResult monitor_from_point(CommandContext& c) {
  auto args = c.args();
  // Arguments are read in the order label, x, y, and the first one that does not fit decides the
  // error. Whole numbers are accepted for the coordinates too.
  auto label = args.optional<std::string>("label");
  if (!label) return fail(std::move(label).error());
  auto x = args.required<double>("x");
  if (!x) return fail(std::move(x).error());
  auto y = args.required<double>("y");
  if (!y) return fail(std::move(y).error());
  std::string name = label->value_or("");
  if (name.empty()) name = c.call.view.window_label;
  return answer_from_main(c, [name, x = *x, y = *y](Shell& shell) -> MainAnswer {
    // The window serves only as a check here: its place has no effect on the answer, but an
    // unknown label still fails.
    if (find_window(shell, name) == nullptr) return unexpected(std::string(kWindowNotFound));
    for (const auto& m : shell.platform().monitors())
      if (contains(m.bounds, x, y)) return monitor_json(m);
    // A point outside every monitor, such as in a gap between two displays, is answered with null.
    return OrderedJson(nullptr);
  });
}

CommandResult get_all_windows(CommandContext& c) {
  // Takes no label, so unlike the getters it has no window to miss and gives an empty array when
  // there are none.
  return answer_from_main(c, [](Shell& shell) -> MainAnswer {
    OrderedJson labels = OrderedJson::array();
    for (const auto& [id, w] : shell.windows()) labels.push_back(w.label);
    return labels;
  });
}

CommandList window_commands() {
  using I = platform::WindowInfo;
  // Each entry of the table goes through this helper, so all of them get RunMode::Task, as
  // handlers that wait for the main thread.
  auto task = [](std::string_view name, CommandFn fn) {
    return CommandEntry{name, RunMode::Task, std::move(fn)};
  };
  return {
      task("scale_factor", info_getter([](const I& i) { return OrderedJson(i.scale_factor); })),
      task("inner_position", info_getter([](const I& i) { return pixel_position(i.inner); })),
      task("outer_position", info_getter([](const I& i) { return pixel_position(i.outer); })),
      task("inner_size", info_getter([](const I& i) { return pixel_size(i.inner); })),
      task("outer_size", info_getter([](const I& i) { return pixel_size(i.outer); })),
      task("is_fullscreen", flag(&I::fullscreen)),
      task("is_minimized", flag(&I::minimized)),
      task("is_maximized", flag(&I::maximized)),
      task("is_focused", flag(&I::focused)),
      task("is_decorated", flag(&I::decorated)),
      task("is_resizable", flag(&I::resizable)),
      task("is_maximizable", flag(&I::maximizable)),
      task("is_minimizable", flag(&I::minimizable)),
      task("is_closable", flag(&I::closable)),
      task("is_visible", flag(&I::visible)),
      task("is_enabled", flag(&I::enabled)),
      task("is_always_on_top", flag(&I::always_on_top)),
      task("title", info_getter([](const I& i) { return OrderedJson(i.title); })),
      task("theme", info_getter([](const I& i) { return OrderedJson(i.dark ? "dark" : "light"); })),
      task("current_monitor", info_getter([](const I& i) { return monitor_or_null(i.monitor); })),
      task("primary_monitor", on_window([](Shell& shell, const WindowRecord&) -> MainAnswer {
             // The record is unused, yet going through on_window means that a wrong label is still
             // reported before the monitors are read.
             return monitor_or_null(primary(shell.platform().monitors()));
           })),
      task("monitor_from_point", monitor_from_point),
      task("available_monitors", on_window([](Shell& shell, const WindowRecord&) -> MainAnswer {
             OrderedJson all = OrderedJson::array();
             for (const auto& m : shell.platform().monitors()) all.push_back(monitor_json(m));
             return all;
           })),
      task("cursor_position", on_window([](Shell& shell, const WindowRecord&) -> MainAnswer {
             auto [x, y] = shell.platform().cursor_position();
             OrderedJson j;
             j["x"] = x;
             j["y"] = y;
             return j;
           })),
      task("get_all_windows", get_all_windows),
      task("internal_toggle_maximize",
           on_window([](Shell& shell, const WindowRecord& w) -> MainAnswer {
             // Unlike the other entries this one changes the window, and the page gets null as the
             // sign that the call was made.
             shell.platform().toggle_maximize(w.id);
             return OrderedJson(nullptr);
           })),
  };
}

}  // namespace

PluginPtr create_window_part() {
  // The script goes along with the command table, so the page side of the drag region arrives with
  // the same plugin.
  return make_plugin("window", window_commands(), scripts::js::window_drag);
}

}  // namespace orvel
