// The shell's own parts, in registry order: path, event, window, webview, app,
// resources, image, menu, then the channel part.
#pragma once

#include <vector>

#include "shell/core/plugin.h"

namespace orvel {

std::vector<PluginPtr> create_shell_parts();

}  // namespace orvel
