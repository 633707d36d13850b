#include "shell/support/http/trust.h"

namespace orvel::http {
namespace detail {
extern const unsigned char kTrustRootsPem[];
extern const std::size_t kTrustRootsPemSize;
}  // namespace detail

std::string_view trust_roots_pem() noexcept {
  return {reinterpret_cast<const char*>(detail::kTrustRootsPem), detail::kTrustRootsPemSize};
}

}  // namespace orvel::http
