// The shell's start-up builder: the ordered plugin list, the one command handler, the launch
// key and the default-menu switch. ShellBuilder::run builds the application from it and runs
// the event loop.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/command_list.h"
#include "shell/core/launch_key.h"
#include "shell/core/plugin.h"
#include "shell/core/settings.h"

namespace orvel {

namespace platform {
class Platform;
}

// What ShellBuilder::run reports when the application cannot be built or run. `debug` is the
// diagnostic form written after "error while running orvel application: ".
struct ShellError {
  std::string debug;
};

class ShellBuilder {
 public:
  // Draws the launch key; fails only when the system's entropy source fails.
  static Expected<ShellBuilder> create();

  // Removes a plugin of the same name, then appends this one.
  ShellBuilder&& add_plugin(PluginPtr plugin) &&;
  ShellBuilder& add_plugin(PluginPtr plugin) &;
  // Replaces the command handler: the program's own commands, for bare keys (the previous list
  // is released first).
  ShellBuilder&& set_command_handler(CommandList handler) &&;
  ShellBuilder& set_command_handler(CommandList handler) &;
  ShellBuilder& enable_default_menu(bool on) & {
    default_menu_ = on;
    return *this;
  }
  // Test builds: the web view accepts this PEM certificate for the front-end host only.
  ShellBuilder& trust_frontend_certificate(std::string pem) & {
    test_certificate_ = std::move(pem);
    return *this;
  }

  // Builds the application on the system's platform and runs the event loop; returns when the
  // loop has stopped (after the last window closed). Main thread.
  static Status<ShellError> run(ShellBuilder builder, AppContext context);
  // The same on a platform the caller provides (tests).
  static Status<ShellError> run_on(platform::Platform& platform, ShellBuilder builder,
                                   AppContext context);

  const std::vector<PluginPtr>& plugins() const { return plugins_; }
  const CommandList& command_handler() const { return handler_; }
  const LaunchKey& launch_key() const { return key_; }
  bool default_menu() const { return default_menu_; }

 private:
  explicit ShellBuilder(LaunchKey key);

  std::vector<PluginPtr> plugins_;
  CommandList handler_;
  LaunchKey key_;
  bool default_menu_ = true;
  std::optional<std::string> test_certificate_;
};

}  // namespace orvel
