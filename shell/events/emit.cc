/*
 * Turns native events into scripts for the page's listeners. Both emit functions share one path:
 * the name is checked, the payload is serialized once, and the listener table calls back per
 * web-view label with the chosen ids, which become one script evaluated there. Registration goes
 * the other way, through the page first and the table second.
 */
#include "shell/events/emit.h"

#include "shell/core/fatal.h"
#include "shell/core/shell.h"
#include "shell/events/event_args.h"
#include "shell/events/id_counter.h"
#include "shell/events/webview_gone.h"
#include "shell/platform/page_batch.h"
#include "shell/scripts/embedded_js.h"
#include "shell/scripts/template.h"

namespace orvel {
namespace {

constexpr std::string_view kCloseRequested = "orvel://close-requested";

// Main thread: the live web view with that label, or 0.
WebViewId view_by_label(Shell& shell, const std::string& label) {
  // The first record with the label decides: if its native view no longer exists the answer is 0,
  // without looking at later records.
  for (const auto& [id, view] : shell.webviews())
    if (view.label == label) return shell.platform().webview_exists(id) ? id : 0;
  return 0;
}

}  // namespace

std::uint32_t next_listener_id() {
  static IdCounter ids;
  return ids.next();
}

std::string delivery_script(std::string_view event, std::string_view payload_json,
                            const std::vector<std::uint32_t>& ids) {
  std::string list = "[";
  // Each id takes at most ten digits and a comma, plus two brackets for the list; ids 7 and 12
  // give "[7,12]".
  list.reserve(ids.size() * 11 + 2);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i != 0) list.push_back(',');
    list.append(std::to_string(ids[i]));
  }
  list.push_back(']');
  // dump() adds the quotes and throws on text that is not UTF-8; emit_chosen rules that out by
  // checking the name first.
  const std::string name = Json(std::string(event)).dump();
  if (platform::batchable_json(payload_json)) {
    std::string object = "{\"event\":";
    object.reserve(object.size() + name.size() + payload_json.size() + 12);
    object.append(name).append(",\"payload\":").append(payload_json).push_back('}');
    return platform::batch_script(platform::BatchKind::Event, object, list);
  }
  std::string script = "window.__internal_unstable_listeners_function_id__({event: ";
  script.reserve(script.size() + name.size() + payload_json.size() + list.size() + 16);
  script.append(name).append(", payload: ").append(payload_json).append("}, ");
  script.append(list).append(")");
  return script;
}

std::string listen_script(std::string_view event, std::uint32_t id, const EventTarget& target,
                          CallbackId handler) {
  // The id goes in as a quoted string and the handler as a bare number: id 7 becomes "7" with its
  // quotes.
  const scripts::Placeholder values[] = {
      scripts::raw("event", Json(std::string(event)).dump()),
      scripts::raw("id", Json(std::to_string(id)).dump()),
      scripts::raw("target", target_json(target)),
      scripts::raw("handler", std::to_string(handler)),
  };
  auto script = scripts::render(scripts::js::event_listen, values);
  if (!script) panic("listener script: " + script.error());
  return std::move(*script);
}

namespace {

// Main thread: one delivery script per web view for the listeners `chosen` accepts.
template <class Chosen>
Status<> emit_chosen(Shell& shell, const std::string& event, const Json& payload, Chosen&& chosen) {
  if (!is_valid_event_name(event))
    return unexpected("only alphanumeric, '-', '/', ':', '_' permitted for event names: " + event);
  std::string payload_json;
  // dump() throws on strings that are not UTF-8; caught here, the failure is returned before any
  // web view has received a script.
  try {
    payload_json = payload.dump();
  } catch (const Json::exception& e) {
    return unexpected(std::string(e.what()));
  }
  // The callback runs under the table's non-recursive lock, so nothing in it may call back into
  // the table. Returning false stops the walk: web views earlier in label order keep the event,
  // later ones get nothing. With no matching listener the result is Ok.
  const bool delivered =
      shell.listeners().deliver(event, chosen, [&](const std::string& label, const auto& ids) {
        const WebViewId view = view_by_label(shell, label);
        if (view == 0) return false;
        shell.platform().evaluate_script(view, delivery_script(event, payload_json, ids));
        return true;
      });
  if (!delivered) return unexpected(std::string(kWebviewGoneText));
  return Ok{};
}

}  // namespace

Status<> emit_event(Shell& shell, const EventTarget& target, const std::string& event,
                    const Json& payload) {
  return emit_chosen(shell, event, payload,
                     [&](const EventTarget& listener) { return selects(target, listener); });
}

Status<> emit_to_window(Shell& shell, const std::string& window_label, const std::string& event,
                        const Json& payload) {
  // Differs from selects() with a Window target: for window "main", a WebviewWindow listener
  // labelled "main" is reached here, while an AnyLabel one is not.
  return emit_chosen(shell, event, payload, [&](const EventTarget& listener) {
    return listener.kind == TargetKind::Any ||
           ((listener.kind == TargetKind::Window || listener.kind == TargetKind::WebviewWindow) &&
            listener.label == window_label);
  });
}

Status<> register_listener(Shell& shell, WebViewId view, const std::string& event, std::uint32_t id,
                           const EventTarget& target, CallbackId handler) {
  const WebViewRecord* record = shell.webview(view);
  if (record == nullptr || !shell.platform().webview_exists(view))
    return unexpected(std::string(kWebviewGoneText));
  // The page gets its listener before the table can name the id in a delivery. The table is keyed
  // by the record's label, not the view id.
  shell.platform().evaluate_script(view, listen_script(event, id, target, handler));
  shell.listeners().add(record->label, event, Listener{id, target});
  return Ok{};
}

bool close_held_back(const Shell& shell, const std::string& window_label) {
  // Only listeners of a web view's current document count, so one left from a replaced page does
  // not hold the window open.
  return shell.listeners().has_labelled(
      std::string(kCloseRequested), {TargetKind::Window, TargetKind::WebviewWindow}, window_label);
}

}  // namespace orvel
