// The arguments of the event commands: an event name and an event target.
#pragma once

#include <string>
#include <string_view>

#include "shell/core/args.h"
#include "shell/events/event_target.h"

namespace orvel {

// The argument-error detail of a name outside the rule.
inline constexpr std::string_view kEventNameRuleText =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// Every character a letter or digit (ASCII, or with the Unicode Alphabetic or Numeric
// property) or one of "-", "/", ":", "_". The empty name passes; text that is not UTF-8 fails.
bool is_valid_event_name(std::string_view name);

struct EventName {
  std::string text;
};

template <>
struct ArgTraits<EventName> {
  static Expected<EventName> from(const Json& v);
};

// {"kind": ..., "label": ...}: the six kinds, the label required for four of them.
template <>
struct ArgTraits<EventTarget> {
  static Expected<EventTarget> from(const Json& v);
};

}  // namespace orvel
