#include "shell/events/window_events.h"

#include "shell/core/shell.h"
#include "shell/events/emit.h"
#include "shell/events/pending_channel_data.h"

namespace orvel {
namespace {

using Kind = platform::WindowEvent::Kind;

// The window's label, or nothing when the shell does not know it.
const std::string* label_of(const Shell& shell, platform::WindowId window) {
  const WindowRecord* record = shell.window(window);
  return record == nullptr ? nullptr : &record->label;
}

}  // namespace

WindowEventMessage window_event_message(const platform::WindowEvent& e) {
  switch (e.kind) {
    case Kind::Resized:
      return {"orvel://resize", Json{{"width", e.width}, {"height", e.height}}};
    case Kind::Moved:
      return {"orvel://move", Json{{"x", e.x}, {"y", e.y}}};
    case Kind::Focused:
      return {"orvel://focus", nullptr};
    case Kind::Blurred:
      return {"orvel://blur", nullptr};
    case Kind::ScaleChanged:
      return {"orvel://scale-change",
              Json{{"scaleFactor", e.scale_factor},
                   {"size", Json{{"width", e.width}, {"height", e.height}}}}};
    case Kind::ThemeChanged:
      return {"orvel://theme-changed", e.dark ? "dark" : "light"};
  }
  return {"", nullptr};
}

void emit_window_event(Shell& shell, platform::WindowId window, const platform::WindowEvent& e) {
  const std::string* label = label_of(shell, window);
  if (label == nullptr) return;
  auto message = window_event_message(e);
  (void)emit_to_window(shell, *label, message.event, message.payload);
}

void request_close(Shell& shell, platform::WindowId window) {
  const std::string* found = label_of(shell, window);
  // A window the shell has no record of has no label to emit to or to check for a hold, so it is
  // destroyed at once.
  if (found == nullptr) {
    shell.platform().destroy_window(window);
    return;
  }
  // A copy, since the pointer leads into the shell's record: the label stays valid for the check
  // below whatever the emit sets off.
  const std::string label = *found;
  (void)emit_to_window(shell, label, "orvel://close-requested", nullptr);
  if (!close_held_back(shell, label)) shell.platform().destroy_window(window);
}

void window_destroyed(Shell& shell, platform::WindowId window) {
  if (const std::string* label = label_of(shell, window))
    (void)emit_to_window(shell, *label, "orvel://destroyed", nullptr);
  // Must come before forget_window, as the views are matched through their records.
  for (const auto& [id, view] : shell.webviews())
    if (view.window == window) pending_channel_data().drop_view(id);
  shell.forget_window(window);
}

void document_ended(Shell& shell, platform::WebViewId view) {
  pending_channel_data().drop_view(view);
  // Listeners are kept by label, not by id, so a view without a record has none to reset.
  if (const WebViewRecord* record = shell.webview(view))
    shell.listeners().new_document(record->label);
  shell.end_document(view);
  shell.platform().dismiss_page(view);
}

void emit_created(Shell& shell, const std::string& event, const std::string& label) {
  (void)emit_event(shell, EventTarget::any(), event, Json{{"label", label}});
}

}  // namespace orvel
