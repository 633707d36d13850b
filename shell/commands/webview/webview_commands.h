// The "webview" part: the web views as the page reads them.
#pragma once

#include "shell/core/plugin.h"

namespace orvel {

// "plugin:webview|get_all_webviews", "webview_position", "webview_size": tasks that ask the
// main thread and wait. `label` absent or empty names the calling web view.
PluginPtr create_webview_part();

}  // namespace orvel
