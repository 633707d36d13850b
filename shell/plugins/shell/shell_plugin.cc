#include "shell/plugins/plugins.h"

namespace orvel {

PluginPtr create_shell_plugin() { return make_plugin("shell"); }

}  // namespace orvel
