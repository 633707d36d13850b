// The page's forms of the window and screen values: sizes, positions and monitors.
#pragma once

#include "shell/commands/main_query.h"
#include "shell/platform/platform.h"

namespace orvel {

OrderedJson pixel_size(const platform::PixelRect& r);
OrderedJson pixel_position(const platform::PixelRect& r);
// name (null when none), size, position, workArea {position, size}, scaleFactor.
OrderedJson monitor_json(const platform::MonitorInfo& m);

}  // namespace orvel
