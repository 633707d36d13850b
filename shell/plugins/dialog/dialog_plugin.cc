#include "shell/plugins/plugins.h"

namespace orvel {

PluginPtr create_dialog_plugin() { return make_plugin("dialog"); }

}  // namespace orvel
