#include "shell/plugins/plugins.h"

namespace orvel {

PluginPtr create_http_plugin() { return make_plugin("http"); }

}  // namespace orvel
