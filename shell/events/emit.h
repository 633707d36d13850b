// Emitting events to the page's listeners, and registering a listener in a page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/command.h"
#include "shell/events/event_target.h"

namespace orvel {

class Shell;

// The process-wide listener ids: 0 first, then one more per registration, wrapping.
std::uint32_t next_listener_id();

// The delivery call of the event to the listeners `ids`: the event {"event": <name>, "payload":
// <json>} and the ids in the batch form (shell/platform/page_batch.h), or, for a payload that
// cannot go into a batch,
// window.__internal_unstable_listeners_function_id__({event: "<name>", payload: <json>}, [ids])
std::string delivery_script(std::string_view event, std::string_view payload_json,
                            const std::vector<std::uint32_t>& ids);
// Defines the listener `id` of the event in the page's registry with its target and handler.
std::string listen_script(std::string_view event, std::uint32_t id, const EventTarget& target,
                          CallbackId handler);

// Main thread. Delivers the event to the listeners that `target` selects, one delivery script
// per web view; the first web view that cannot take its script ends the emission with
// kWebviewGoneText. A name outside the rule fails with the shell's own text.
Status<> emit_event(Shell& shell, const EventTarget& target, const std::string& event,
                    const Json& payload);

// Main thread. The same for the shell's events about a window: they reach listeners with the
// target Any, or Window or WebviewWindow with the window's label.
Status<> emit_to_window(Shell& shell, const std::string& window_label, const std::string& event,
                        const Json& payload);

// Main thread. Registers the listener in the web view's page and then in the shell's table;
// a web view that has gone fails with kWebviewGoneText and registers nothing.
Status<> register_listener(Shell& shell, WebViewId view, const std::string& event, std::uint32_t id,
                           const EventTarget& target, CallbackId handler);

// Whether a page holds back the close request of the window: it listens to
// "orvel://close-requested" with the target Window or WebviewWindow and the window's label.
bool close_held_back(const Shell& shell, const std::string& window_label);

}  // namespace orvel
