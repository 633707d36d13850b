/*
 * Converts the JSON arguments of event commands into checked values, reporting a wrong type, a
 * missing field or an unknown kind as an error text. The name check is also used on its own when
 * events are emitted.
 */
#include "shell/events/event_args.h"

#include "shell/support/base/unicode.h"
#include "shell/support/base/utf8.h"

namespace orvel {
namespace {

bool is_name_char(std::uint32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  }
  return is_alphabetic(c) || is_numeric(c);
}

std::string kind_list() {
  std::string out;
  for (auto name : kTargetKindNames) {
    if (!out.empty()) out += ", ";
    out.append("`").append(name).append("`");
  }
  return out;
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
  // The loop has no step of its own: decode_utf8 moves i past each character it reads.
  for (std::size_t i = 0; i < name.size();) {
    const auto c = decode_utf8(name, i);
    if (!c || !is_name_char(*c)) return false;
  }
  return true;
}

Expected<EventName> ArgTraits<EventName>::from(const Json& v) {
  if (!v.is_string()) return unexpected(json_type_error(v, "a string"));
  auto text = v.get<std::string>();
  if (!is_valid_event_name(text)) return unexpected(std::string(kEventNameRuleText));
  return EventName{std::move(text)};
}

Expected<EventTarget> ArgTraits<EventTarget>::from(const Json& v) {
  if (!v.is_object()) return unexpected(json_type_error(v, "internally tagged enum EventTarget"));
  auto kind = v.find("kind");
  if (kind == v.end()) return unexpected(std::string("missing field `kind`"));
  if (!kind->is_string()) return unexpected(json_type_error(*kind, "variant identifier"));
  // A reference into v, not a copy, so it is valid only while v is.
  const auto& name = kind->get_ref<const std::string&>();
  EventTarget target;
  std::size_t i = 0;
  while (i < kTargetKindNames.size() && kTargetKindNames[i] != name) ++i;
  if (i == kTargetKindNames.size())
    return unexpected("unknown variant `" + name + "`, expected one of " + kind_list());
  // The position in kTargetKindNames is the enum value, so both must keep the same order: "Window"
  // is found at 3, which is TargetKind::Window.
  target.kind = static_cast<TargetKind>(i);
  // Any and App return here, so a label sent along with them is ignored, whatever its type.
  if (!has_label(target.kind)) return target;
  auto label = v.find("label");
  if (label == v.end()) return unexpected(std::string("missing field `label`"));
  if (!label->is_string()) return unexpected(json_type_error(*label, "a string"));
  target.label = label->get<std::string>();
  return target;
}

}  // namespace orvel
