// The "image" part: images held by handle in the calling web view's table.
#pragma once

#include "shell/core/plugin.h"

namespace orvel {

// "plugin:image|new", "rgba", "size", "from_bytes", "from_path": synchronous.
PluginPtr create_image_part();

}  // namespace orvel
