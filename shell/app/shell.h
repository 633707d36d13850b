// The running application: what the run step builds from the ShellBuilder and the AppContext,
// and what the bridge, the page scripts and the shell's parts work with. Main thread, except
// where a member says otherwise.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app/launch_key.h"
#include "shell/app/plugin.h"
#include "shell/app/settings.h"
#include "shell/core/command.h"
#include "shell/platform/platform.h"

namespace orvel {

struct WindowRecord {
  platform::WindowId id = 0;
  std::string label;
};

struct WebViewRecord {
  platform::WebViewId id = 0;
  std::string label;
  std::string window_label;
  platform::WindowId window = 0;
};

class Shell {
 public:
  Shell(platform::Platform& platform, AppContext context, LaunchKey key,
        CommandHandler command_handler);

  platform::Platform& platform() { return platform_; }
  const AppContext& context() const { return context_; }
  AccessAuthority* authority() const { return context_.accessAuthority.get(); }
  const LaunchKey& launch_key() const { return key_; }
  const CommandHandler& command_handler() const { return command_handler_; }

  // The plugin registry, in lookup order. Plugins are added only while the application is
  // built; lookups hold the registry lock while a plugin takes a call.
  void add_plugin(PluginPtr plugin);
  const std::vector<PluginPtr>& plugins() const { return plugins_; }
  Plugin* find_plugin(std::string_view name) const;
  std::mutex& registry_lock() { return registry_lock_; }

  // The address that local callers come from: the release address when it is a URL.
  const std::optional<Url>& app_address() const {
    return context_.settings.frontend.releaseAddress;
  }

  // Windows and web views.
  void add_window(WindowRecord w) { windows_[w.id] = std::move(w); }
  void add_webview(WebViewRecord v) { webviews_[v.id] = std::move(v); }
  void forget_window(platform::WindowId id);
  const WebViewRecord* webview(platform::WebViewId id) const;
  const WindowRecord* window(platform::WindowId id) const;
  const std::map<platform::WindowId, WindowRecord>& windows() const { return windows_; }
  const std::map<platform::WebViewId, WebViewRecord>& webviews() const { return webviews_; }

  // Scripts injected at document start into every main-frame document, in order.
  std::vector<std::string>& page_scripts() { return page_scripts_; }

  // Passes the exit to the plugins and releases what they hold; runs once.
  void exit_handling();

 private:
  platform::Platform& platform_;
  AppContext context_;
  LaunchKey key_;
  CommandHandler command_handler_;
  std::vector<PluginPtr> plugins_;
  mutable std::mutex registry_lock_;
  std::map<platform::WindowId, WindowRecord> windows_;
  std::map<platform::WebViewId, WebViewRecord> webviews_;
  std::vector<std::string> page_scripts_;
  bool exited_ = false;
};

}  // namespace orvel
