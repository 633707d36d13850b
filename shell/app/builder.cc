/*
 * Gathers the launch key, plugins and command handler before the application is built. Creation
 * can fail, so it goes through create, which constructs a builder only once a key exists. The
 * setters come in pairs, for named builders and for chains on a temporary.
 */
#include "shell/app/builder.h"

namespace orvel {

ShellBuilder::ShellBuilder(LaunchKey key) : key_(std::move(key)) {}

Expected<ShellBuilder> ShellBuilder::create() {
  auto key = LaunchKey::generate();
  if (!key) return unexpected(std::move(key).error());
  return ShellBuilder(std::move(*key));
}

ShellBuilder& ShellBuilder::add_plugin(PluginPtr plugin) & {
  add_replacing(plugins_, std::move(plugin));
  return *this;
}

ShellBuilder&& ShellBuilder::add_plugin(PluginPtr plugin) && {
  // Inside this function *this is an lvalue, so the call picks the & overload and does not
  // recurse.
  add_plugin(std::move(plugin));
  return std::move(*this);
}

ShellBuilder& ShellBuilder::set_command_handler(CommandList handler) & {
  handler_.clear();  // the previous handler goes first
  handler_ = std::move(handler);
  return *this;
}

ShellBuilder&& ShellBuilder::set_command_handler(CommandList handler) && {
  set_command_handler(std::move(handler));
  return std::move(*this);
}

}  // namespace orvel
