#include "shell/plugins/plugins.h"

namespace orvel {

PluginPtr create_fs_plugin() { return make_plugin("fs"); }

}  // namespace orvel
