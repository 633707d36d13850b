#pragma once

#include "shell/core/settings.h"

namespace orvel::program {

// The 32 x 32 default window icon: constant RGBA pixels, fully opaque.
orvel::IconImage default_window_icon();

}  // namespace orvel::program
