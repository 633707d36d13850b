#include "shell/plugins/plugins.h"

namespace orvel {

PluginPtr create_clipboard_plugin() { return make_plugin("clipboard-manager"); }

}  // namespace orvel
