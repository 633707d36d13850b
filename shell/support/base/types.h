// Types shared by every layer of the program.
#pragma once

#include <cstdint>
#include <vector>

namespace orvel {

// Raw bytes: a call's raw body, an HTTP body, a file's contents.
using Bytes = std::vector<std::uint8_t>;
// A web view, numbered by the platform layer; 0 is none.
using WebViewId = std::uint64_t;

}  // namespace orvel
