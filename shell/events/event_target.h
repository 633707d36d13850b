// Event targets: which listeners an event is meant for, and which listener targets an emission
// to a target selects. Header-only data, kept with the listener table. Any thread.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace orvel {

enum class TargetKind { Any, AnyLabel, App, Window, Webview, WebviewWindow };

inline constexpr std::array<std::string_view, 6> kTargetKindNames = {
    "Any", "AnyLabel", "App", "Window", "Webview", "WebviewWindow"};

inline std::string_view kind_name(TargetKind kind) {
  return kTargetKindNames[static_cast<std::size_t>(kind)];
}

// Whether the kind names a window, web view or web-view window by label.
inline bool has_label(TargetKind kind) {
  return kind != TargetKind::Any && kind != TargetKind::App;
}

struct EventTarget {
  TargetKind kind = TargetKind::Any;
  std::string label;  // for the kinds with a label

  static EventTarget any() { return {}; }
  static EventTarget window(std::string label) { return {TargetKind::Window, std::move(label)}; }
  bool operator==(const EventTarget&) const = default;
};

// {"kind":"Window","label":"main"}: kind first, label only for the kinds that have one.
inline std::string target_json(const EventTarget& t) {
  std::string out = "{\"kind\":\"";
  out.append(kind_name(t.kind)).append("\"");
  if (has_label(t.kind)) out.append(",\"label\":").append(nlohmann::json(t.label).dump());
  out.append("}");
  return out;
}

// Whether an event emitted to `emitted` reaches a listener registered with target `listener`.
// A listener for "Any" hears everything, and an emission to "Any" reaches every listener; a
// labelled listener is selected only when its label is the emitted one.
inline bool selects(const EventTarget& emitted, const EventTarget& listener) {
  if (listener.kind == TargetKind::Any || emitted.kind == TargetKind::Any) return true;
  if (emitted.kind == TargetKind::App) return listener.kind == TargetKind::App;
  if (listener.kind == TargetKind::App || listener.label != emitted.label) return false;
  switch (emitted.kind) {
    case TargetKind::AnyLabel:
      return true;  // AnyLabel, Window, Webview and WebviewWindow with the label
    case TargetKind::Window:
    case TargetKind::Webview:
    case TargetKind::WebviewWindow:
      return listener.kind == TargetKind::AnyLabel || listener.kind == emitted.kind;
    case TargetKind::Any:
    case TargetKind::App:
      break;
  }
  return false;
}

}  // namespace orvel
