#include "shell/plugins/plugins.h"
#include "shell/scripts/embedded_js.h"

namespace orvel {

PluginPtr create_dialog_plugin() { return make_plugin("dialog", {}, scripts::js::dialog); }

}  // namespace orvel
