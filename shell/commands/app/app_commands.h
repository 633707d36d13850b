// The "app" part: the application's identity as the page reads it.
#pragma once

#include "shell/core/plugin.h"

namespace orvel {

// The shell's own version, as `orvel_version` answers it.
inline constexpr std::string_view kShellVersion = "2.6.2";

// "plugin:app|version", "name", "orvel_version", "identifier": synchronous, arguments ignored.
PluginPtr create_app_part();

}  // namespace orvel
