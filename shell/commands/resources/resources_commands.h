// The "resources" part: closing a handle the page holds.
#pragma once

#include "shell/core/plugin.h"

namespace orvel {

// "plugin:resources|close": synchronous.
PluginPtr create_resources_part();

}  // namespace orvel
