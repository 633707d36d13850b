#pragma once

#include <memory>

#include "shell/core/settings.h"

namespace orvel::program {

// The embedded front-end files: none, the front end is the remote page.
std::shared_ptr<const orvel::AssetTable> empty_asset_table();

}  // namespace orvel::program
