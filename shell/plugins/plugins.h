// The program's six plugins.
#pragma once

#include "shell/core/plugin.h"

namespace orvel {

PluginPtr create_clipboard_plugin();  // "clipboard-manager"
PluginPtr create_shell_plugin();      // "shell"
PluginPtr create_fs_plugin();         // "fs"
PluginPtr create_http_plugin();       // "http"
PluginPtr create_dialog_plugin();     // "dialog"
// With intercept_link_clicks the plugin adds its link-click script to every page.
PluginPtr create_opener_plugin(bool intercept_link_clicks);  // "opener"

}  // namespace orvel
