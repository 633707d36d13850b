#include "shell/core/settings.h"

namespace orvel {

Expected<std::string> window_address(const ApplicationSettings& settings,
                                     const WindowSettings& window) {
  // Returned unparsed, so the errors below arise only for App windows.
  if (window.url.kind == WindowUrl::Kind::External) return window.url.value;
  const auto& release = settings.frontend.release_address;
  std::string base = release ? std::string(release->href()) : std::string("orvel://localhost");
  if (window.url.value == "index.html") return base;
  auto base_url = Url::parse(base);
  if (!base_url) return unexpected(std::string(to_string(base_url.error())));
  auto resolved = Url::parse(window.url.value, &*base_url);
  if (!resolved) return unexpected(std::string(to_string(resolved.error())));
  return std::string(resolved->href());
}

}  // namespace orvel
