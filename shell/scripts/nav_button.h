// The script the shell evaluates in a web view for a press or release of the back (3) or
// forward (4) mouse button: a synthetic "mousedown" or "mouseup" at the pointer, and, after a
// release that no listener cancelled, a step back or forward in the page's history.
//
// The page decides about the step through the event alone and can do nothing with it that
// history.back() and history.forward() do not already allow, so no answer comes back to the
// native side. Pure; any thread.
#pragma once

#include <string>

#include "shell/platform/platform.h"

namespace orvel::scripts {

std::string nav_button_script(const platform::NavButtonEvent& event);

}  // namespace orvel::scripts
