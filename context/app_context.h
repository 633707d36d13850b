// The program's compiled-in application context.
#pragma once

#include <string_view>

#include "shell/core/settings.h"

namespace orvel::program {

// Builds the constant context. Takes no input, reads no file, environment or clock. A
// malformed compiled-in value throws ContextError, which the context thread reports as fatal.
orvel::AppContext build_app_context();

// The front-end host and its optional test certificate, fixed at build time (see
// frontend_host.cc.in): linked into the executable, not into this library.
extern const std::string_view kFrontendHost;
extern const std::string_view kFrontendTestCertificate;

}  // namespace orvel::program
