// The built-in trust set: the public root certificates compiled into the program at build
// time. The client checks servers against these roots only, never the system's store.
#pragma once

#include <cstddef>
#include <string_view>

#include "shell/support/http/trust_roots_count.h"  // generated: kTrustRootCount

namespace orvel::http {

// The roots as concatenated PEM text; lives for the whole process.
std::string_view trust_roots_pem() noexcept;

}  // namespace orvel::http
