// The shell's event part "event": listen, unlisten, emit and emit_to ("plugin:event|<name>"),
// each a task that replies once, and the page script with unregisterListener.
#pragma once

#include "shell/core/plugin.h"

namespace orvel {

PluginPtr create_event_part();

}  // namespace orvel
