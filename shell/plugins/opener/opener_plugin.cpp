#include "shell/plugins/plugins.h"

namespace orvel {

PluginPtr create_opener_plugin(bool intercept_link_clicks) {
  auto plugin = make_plugin("opener");
  (void)intercept_link_clicks;  // the link-click script joins with the page scripts
  return plugin;
}

}  // namespace orvel
