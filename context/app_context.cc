#include "context/app_context.h"

#include <string>

#include "context/access/access_tables.h"
#include "context/assets.h"
#include "context/context_error.h"
#include "context/icon.h"

namespace orvel::program {
namespace {

using namespace orvel;

constexpr std::string_view kProductName = "沃恩剪映小助手";
constexpr std::string_view kTitle = "沃恩-剪映小助手";
constexpr std::string_view kVersion = "1.0.0";
constexpr std::string_view kIdentifier = "com.vorn.ai";

// The runtime's text for a failed result check, then the error's diagnostic form.
[[noreturn]] void unwrap_failed(std::string_view debug) {
  throw ContextError("called `Result::unwrap()` on an `Err` value: " + std::string(debug));
}

Url parse_frontend_address() {
  std::string text = "https://" + std::string(kFrontendHost) + "/tool/index.html";
  auto url = Url::parse(text);
  if (!url) unwrap_failed(to_string(url.error()));
  return std::move(*url);
}

WindowSettings main_window() {
  WindowSettings w;
  w.label = "main";
  w.url = WindowUrl{WindowUrl::Kind::App, "index.html"};
  w.title = std::string(kTitle);
  w.drag_drop_enabled = false;
  w.center = true;
  w.width = 1366;
  w.height = 768;
  return w;
}

}  // namespace

AppContext build_app_context() {
  ApplicationSettings settings;
  // 1. names, version, identifier
  settings.display_name = std::string(kProductName);
  settings.executable_name = std::string(kProductName);
  settings.version = std::string(kVersion);
  settings.identifier = std::string(kIdentifier);
  // 2. the one window
  settings.windows.push_back(main_window());
  // 3. security and the remaining flags
  settings.security = SecuritySettings{};
  settings.private_mac_apis = false;
  settings.global_api_scripts = false;
  settings.gtk_application_id = false;
  // 4. the front-end address, parsed for each of the two fields
  settings.frontend.development_address = parse_frontend_address();
  settings.frontend.release_address = parse_frontend_address();
  // 5. packaging
  settings.packaging.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                              "icons/icon.icns", "icons/icon.ico"};
  // 6. plugin settings
  settings.plugins.emplace("shell", nlohmann::json{{"open", "*"}});
  settings.plugins.emplace("fs", nlohmann::json{{"requireLiteralLeadingDot", false}});

  AppContext context;
  // 7. settings, assets, identity name
  context.settings = std::move(settings);
  context.assets = empty_asset_table();
  context.identity.name = std::string(kProductName);
  // 8. the version, and the constant texts of the identity
  auto version = SemVer::parse(kVersion);
  if (!version) unwrap_failed(version.error());
  context.identity.version = std::move(*version);
  context.identity.authors = "you";
  context.identity.description = "A Orvel App";
  context.identity.package_name = "vorn";
  // 9.-12. the access tables
  context.access_authority = std::make_shared<AccessAuthority>(build_access_authority());
  // 13. icons and the rest
  context.default_window_icon = default_window_icon();
  return context;
}

}  // namespace orvel::program
