// The "window" part: the window's state as the page reads it, and the maximise toggle of the
// drag region.
#pragma once

#include "shell/core/plugin.h"

namespace orvel {

// "plugin:window|title", "inner_size", "current_monitor", ... : each a task that asks the main
// thread and waits. `label` absent or empty names the calling window.
PluginPtr create_window_part();

}  // namespace orvel
