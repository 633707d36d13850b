// The compiled-in application context as the shell reads it: settings, identity, icons, the
// embedded assets and the access authority. The program fills these records once at start-up;
// nothing changes them afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shell/support/semver/semver.h"
#include "shell/support/url/url.h"

namespace orvel {

class AccessAuthority;  // shell/access/authority.h

enum class TitleBarStyle { Visible, Transparent, Overlay };

// Where a window's page comes from: an address relative to the application, or an external URL.
struct WindowUrl {
  enum class Kind { App, External } kind = Kind::App;
  std::string value = "index.html";
};

// One window's settings, one field per window key. The defaults are those of a window whose
// settings were read from text with every key missing.
struct WindowSettings {
  std::string label = "main";
  bool create = true;
  WindowUrl url;
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<nlohmann::json> prevent_overflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = "Orvel App";
  bool fullscreen = false;
  bool focus = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  std::optional<std::string> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  std::optional<std::array<double, 2>> traffic_light_position;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<nlohmann::json> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  std::optional<bool> devtools;
  std::optional<std::array<std::uint8_t, 4>> background_color;
  std::optional<std::string> background_throttling;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
};

struct AssetSchemeSettings {
  bool enabled = false;
  std::vector<std::string> scope;
};

struct SecuritySettings {
  std::optional<std::string> content_security_policy;
  std::optional<std::string> development_content_security_policy;
  bool freeze_object_prototype = false;
  bool keep_asset_csp_unchanged = false;
  AssetSchemeSettings asset_scheme;
  std::string pattern = "brownfield";
  std::vector<nlohmann::json> access_grants;
  std::optional<std::map<std::string, std::string>> response_headers;
};

struct FrontendSettings {
  std::optional<Url> development_address;
  std::optional<Url> release_address;
};

struct MacPackaging {
  std::string minimum_system_version = "10.13";
  bool hardened_runtime = true;
  std::unordered_map<std::string, std::string> files;
};

struct PackagingSettings {
  bool active = true;
  std::string targets = "all";
  std::vector<std::string> icons;
  MacPackaging mac_os;
  std::optional<std::string> publisher_name;
  std::optional<std::string> legal_notice;
};

// Plugin name -> that plugin's settings.
using PluginSettings = std::unordered_map<std::string, nlohmann::json>;

struct ApplicationSettings {
  std::optional<std::string> display_name;
  std::optional<std::string> executable_name;
  std::optional<std::string> version;
  std::string identifier;
  std::optional<std::string> schema;
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  std::optional<nlohmann::json> tray_icon_settings;
  bool private_mac_apis = false;
  bool global_api_scripts = false;
  bool gtk_application_id = false;
  FrontendSettings frontend;
  PackagingSettings packaging;
  PluginSettings plugins;
};

struct AppIdentity {
  std::string name;
  SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

// Uncompressed 8-bit RGBA pixels, rows from the top; the bytes may be constant program data.
struct IconImage {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The embedded front-end files and their content-security hashes.
class AssetTable {
 public:
  virtual ~AssetTable() = default;
  virtual void setup() const = 0;
  virtual std::optional<std::vector<std::uint8_t>> get(std::string_view key) const = 0;
  virtual std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> iter() const = 0;
  virtual std::vector<std::string_view> csp_hashes(std::string_view page) const = 0;
};

struct AppContext {
  ApplicationSettings settings;
  AppIdentity identity;
  std::optional<std::vector<std::uint8_t>> app_icon;
  std::optional<IconImage> default_window_icon;
  std::shared_ptr<AccessAuthority> access_authority;
  std::shared_ptr<const AssetTable> assets;
  std::optional<std::vector<std::string>> plugin_global_scripts;
};

// The address a window loads: the release address when it is a URL (else the shell's own
// asset address); "index.html" loads that base unchanged, other paths resolve against it.
Expected<std::string> window_address(const ApplicationSettings& settings,
                                     const WindowSettings& window);

}  // namespace orvel
