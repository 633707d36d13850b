// The running application: what the run step builds from the ShellBuilder and the AppContext,
// and what the bridge, the page scripts and the shell's parts work with. Main thread, except
// where a member says otherwise.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/core/command.h"
#include "shell/core/command_list.h"
#include "shell/core/handle_table.h"
#include "shell/core/launch_key.h"
#include "shell/core/plugin.h"
#include "shell/core/settings.h"
#include "shell/events/listener_table.h"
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
  // The document the web view shows: 1 for the one it is created with, one more for each that
  // follows (Shell::end_document).
  std::uint64_t document = 1;
};

// Made with std::make_shared: running commands share it, so it outlives the event loop for as
// long as a task of theirs runs. The platform does not: the shell lets go of it at shut_down().
class Shell : public std::enable_shared_from_this<Shell> {
 public:
  // Main thread: the thread that makes the shell is the one that runs the platform's loop.
  Shell(platform::Platform& platform, AppContext context, LaunchKey key,
        CommandList program_commands);
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Starts programs. Any thread, also after shut_down(): a start still running keeps it.
  platform::Launcher& launcher() const { return *launcher_; }
  // The platform: main thread only, and only until shut_down(). Anything else is a fault of the
  // caller and stops the process (a panic) rather than reach an object that may be gone.
  platform::Platform& platform();
  // Whether the caller runs on the main thread: the one that made the shell. Any thread.
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  const AppContext& context() const { return context_; }
  AccessAuthority* authority() const { return context_.access_authority.get(); }
  const std::shared_ptr<AccessAuthority>& shared_authority() const {
    return context_.access_authority;
  }
  const LaunchKey& launch_key() const { return key_; }
  // The program's own commands (bare keys).
  const CommandList& program_commands() const { return program_commands_; }

  // The plugin registry, in lookup order. Plugins are added only while the application is
  // built; start() fixes the registry, and from then on it is read without a lock.
  void add_plugin(PluginPtr plugin);
  const std::vector<PluginPtr>& plugins() const { return plugins_; }
  const Plugin* find_plugin(std::string_view name) const;
  void start() { started_ = true; }

  // Any thread: runs fn on the main thread, soon; dropped (destroyed unrun) once the shell has
  // shut down, also when it was posted before. A command's work goes through continue_in
  // (command_list.h), which answers the call also when its work is dropped.
  void post_to_main(std::function<void()> fn);
  // Main thread, when the event loop has ended: posts are dropped from now on and the platform
  // is let go of.
  void shut_down();

  // The address that local callers come from: the release address when it is a URL.
  const std::optional<Url>& app_address() const {
    return context_.settings.frontend.release_address;
  }

  // Windows and web views. Main thread only, as platform() is: a call from another thread
  // stops the process (a panic). Forgetting a window runs the page hooks of its web views.
  void add_window(WindowRecord w);
  void add_webview(WebViewRecord v);
  void forget_window(platform::WindowId id);
  const WebViewRecord* webview(platform::WebViewId id) const;
  const WindowRecord* window(platform::WindowId id) const;
  const std::map<platform::WindowId, WindowRecord>& windows() const;
  const std::map<platform::WebViewId, WebViewRecord>& webviews() const;

  // Documents. Main thread. The document a web view shows now (0 when there is no such web
  // view), and whether a call's page is still the one it shows (a view without a document
  // number counts as current).
  std::uint64_t document_of(platform::WebViewId id) const;
  bool page_current(const CallerView& view) const;
  // The web view's document has ended (a new one was committed, or its web process ended):
  // counts the next one, releases what the web view's handle table held for the old one, and
  // runs the page hooks for the web view.
  void end_document(platform::WebViewId id);
  // Runs with the web view whose document has ended or which has gone. Main thread; added
  // while the application is built.
  void add_page_hook(std::function<void(platform::WebViewId)> hook) {
    page_hooks_.push_back(std::move(hook));
  }
  void run_page_hooks(platform::WebViewId id) const;

  // Handle tables: one per web view, one per window (by label), one for the application.
  // Any thread; a table is made on first use and shared with the commands that use it.
  std::shared_ptr<HandleTable> webview_handles(platform::WebViewId id);
  std::shared_ptr<HandleTable> window_handles(const std::string& window_label);
  std::shared_ptr<HandleTable> app_handles();

  // The page listeners of every web view, by label and event name. Any thread (it has its own
  // lock).
  ListenerTable& listeners() { return listeners_; }
  const ListenerTable& listeners() const { return listeners_; }

  // Scripts injected at document start into every main-frame document, in order.
  std::vector<std::string>& page_scripts() { return page_scripts_; }

  // Where activations of the page's menu items go (the menu part sets it at start). Main thread.
  void set_menu_listener(std::function<void(const std::string& id)> listener) {
    menu_listener_ = std::move(listener);
  }
  void menu_activated(const std::string& id) {
    if (menu_listener_) menu_listener_(id);
  }

  // Passes the exit to the plugins and releases what they hold; runs once.
  void exit_handling();

 private:
  // Stops the process when the caller is not on the main thread.
  void require_main_thread(const char* what) const;

  platform::Platform* platform_;
  const std::thread::id main_thread_ = std::this_thread::get_id();
  std::shared_ptr<platform::Launcher> launcher_;
  AppContext context_;
  LaunchKey key_;
  CommandList program_commands_;
  std::vector<PluginPtr> plugins_;
  bool started_ = false;
  std::mutex post_lock_;
  // Cleared by shut_down(); posted work checks it when it comes to run.
  std::shared_ptr<std::atomic<bool>> open_ = std::make_shared<std::atomic<bool>>(true);
  std::map<platform::WindowId, WindowRecord> windows_;
  std::map<platform::WebViewId, WebViewRecord> webviews_;
  std::vector<std::string> page_scripts_;
  ListenerTable listeners_;
  bool exited_ = false;
  std::mutex handles_lock_;
  std::map<platform::WebViewId, std::shared_ptr<HandleTable>> webview_handles_;
  std::map<std::string, std::shared_ptr<HandleTable>, std::less<>> window_handles_;
  std::shared_ptr<HandleTable> app_handles_ = std::make_shared<HandleTable>();
  std::function<void(const std::string&)> menu_listener_;
  std::vector<std::function<void(platform::WebViewId)>> page_hooks_;
};

}  // namespace orvel
