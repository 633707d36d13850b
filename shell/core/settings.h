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
  std::optional<std::string> userAgent;
  bool dragDropEnabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> minWidth;
  std::optional<double> minHeight;
  std::optional<double> maxWidth;
  std::optional<double> maxHeight;
  std::optional<nlohmann::json> preventOverflow;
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
  bool alwaysOnBottom = false;
  bool alwaysOnTop = false;
  bool visibleOnAllWorkspaces = false;
  bool contentProtected = false;
  bool skipTaskbar = false;
  std::optional<std::string> windowClassname;
  std::optional<std::string> theme;
  TitleBarStyle titleBarStyle = TitleBarStyle::Visible;
  std::optional<std::array<double, 2>> trafficLightPosition;
  bool hiddenTitle = false;
  bool acceptFirstMouse = false;
  std::optional<std::string> tabbingIdentifier;
  std::optional<std::string> additionalBrowserArgs;
  bool shadow = true;
  std::optional<nlohmann::json> windowEffects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxyUrl;
  bool zoomHotkeysEnabled = false;
  bool browserExtensionsEnabled = false;
  bool useHttpsScheme = false;
  std::optional<bool> devtools;
  std::optional<std::array<std::uint8_t, 4>> backgroundColor;
  std::optional<std::string> backgroundThrottling;
  bool javascriptDisabled = false;
  bool allowLinkPreview = true;
  bool disableInputAccessoryView = false;
};

struct AssetSchemeSettings {
  bool enabled = false;
  std::vector<std::string> scope;
};

struct SecuritySettings {
  std::optional<std::string> contentSecurityPolicy;
  std::optional<std::string> developmentContentSecurityPolicy;
  bool freezeObjectPrototype = false;
  bool keepAssetCspUnchanged = false;
  AssetSchemeSettings assetScheme;
  std::string pattern = "brownfield";
  std::vector<nlohmann::json> accessGrants;
  std::optional<std::map<std::string, std::string>> responseHeaders;
};

struct FrontendSettings {
  std::optional<Url> developmentAddress;
  std::optional<Url> releaseAddress;
};

struct MacPackaging {
  std::string minimumSystemVersion = "10.13";
  bool hardenedRuntime = true;
  std::unordered_map<std::string, std::string> files;
};

struct PackagingSettings {
  bool active = true;
  std::string targets = "all";
  std::vector<std::string> icons;
  MacPackaging macOS;
  std::optional<std::string> publisherName;
  std::optional<std::string> legalNotice;
};

// Plugin name -> that plugin's settings.
using PluginSettings = std::unordered_map<std::string, nlohmann::json>;

struct ApplicationSettings {
  std::optional<std::string> displayName;
  std::optional<std::string> executableName;
  std::optional<std::string> version;
  std::string identifier;
  std::optional<std::string> schema;
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  std::optional<nlohmann::json> trayIconSettings;
  bool privateMacApis = false;
  bool globalApiScripts = false;
  bool gtkApplicationId = false;
  FrontendSettings frontend;
  PackagingSettings packaging;
  PluginSettings plugins;
};

struct AppIdentity {
  std::string name;
  SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view packageName;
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
  std::optional<std::vector<std::uint8_t>> appIcon;
  std::optional<IconImage> defaultWindowIcon;
  std::shared_ptr<AccessAuthority> accessAuthority;
  std::shared_ptr<const AssetTable> assets;
  std::optional<std::vector<std::string>> pluginGlobalScripts;
};

// The address a window loads: the release address when it is a URL (else the shell's own
// asset address); "index.html" loads that base unchanged, other paths resolve against it.
Expected<std::string> window_address(const ApplicationSettings& settings,
                                     const WindowSettings& window);

}  // namespace orvel
