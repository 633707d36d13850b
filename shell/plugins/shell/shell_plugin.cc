#include "shell/plugins/plugins.h"
#include "shell/scripts/embedded_js.h"

namespace orvel {

PluginPtr create_shell_plugin() { return make_plugin("shell", {}, scripts::js::shell_link_clicks); }

}  // namespace orvel
