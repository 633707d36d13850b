// The thread that builds the application context at start-up.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "shell/core/settings.h"
#include "shell/core/source_location.h"

namespace orvel::program {

inline constexpr const char* kContextThreadName = "generated orvel context creation";
inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;  // 8,388,608 bytes

// Runs `build` on a new thread named kContextThreadName with a stack of exactly
// kContextThreadStack bytes and waits for it. When `build` throws, the thread writes its panic
// report (naming `where`, the call site) and the result is empty. A thread that cannot be
// created is fatal. Main thread.
std::optional<orvel::AppContext> run_on_context_thread(
    const std::function<orvel::AppContext()>& build, orvel::SourceLocation where);

}  // namespace orvel::program
