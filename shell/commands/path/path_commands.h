// The "path" part: the well-known folders and the path rules, as the page calls them.
#pragma once

#include "shell/core/plugin.h"

namespace orvel {

// "plugin:path|resolve_directory", "resolve", "normalize", "join", "dirname", "extname",
// "basename", "is_absolute": synchronous. The part's page script gives the page the separator
// and the list delimiter without a call.
PluginPtr create_path_part();

}  // namespace orvel
