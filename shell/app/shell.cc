/*
 * Keeps the running application's plugins, windows and web views, hands out non-owning pointers to
 * them, and passes the exit on to the plugins.
 */
#include "shell/app/shell.h"

namespace orvel {

Shell::Shell(platform::Platform& platform, AppContext context, LaunchKey key,
             CommandHandler command_handler)
    : platform_(platform),
      context_(std::move(context)),
      key_(std::move(key)),
      command_handler_(std::move(command_handler)) {}

void Shell::add_plugin(PluginPtr plugin) { add_replacing(plugins_, std::move(plugin)); }

Plugin* Shell::find_plugin(std::string_view name) const {
  for (const auto& p : plugins_)
    if (p->name == name) return p.get();
  return nullptr;
}

void Shell::forget_window(platform::WindowId id) {
  windows_.erase(id);
  // Web views go with their window, matched by its id, so none is left pointing at the erased
  // record.
  std::erase_if(webviews_, [&](const auto& kv) { return kv.second.window == id; });
}

const WebViewRecord* Shell::webview(platform::WebViewId id) const {
  auto it = webviews_.find(id);
  return it == webviews_.end() ? nullptr : &it->second;
}

const WindowRecord* Shell::window(platform::WindowId id) const {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : &it->second;
}

void Shell::exit_handling() {
  if (exited_) return;
  // Set before the loop, so an on_exit that calls back in here returns at once.
  exited_ = true;
  for (const auto& p : plugins_)
    if (p->on_exit) p->on_exit();
}

}  // namespace orvel
