// The failure of a script delivery (an event, a listener registration, a channel message) whose
// web view, or whose whole event loop, has gone away.
#pragma once

#include <string_view>

namespace orvel {

inline constexpr std::string_view kWebviewGoneText =
    "runtime error: failed to send message to the webview";

}  // namespace orvel
