#include "shell/plugins/plugins.h"

namespace orvel {

PluginPtr create_opener_plugin(bool intercept_link_clicks) {
  auto plugin = make_plugin("opener");
  plugin->page_script = intercept_link_clicks;  // the link-click script
  return plugin;
}

}  // namespace orvel
