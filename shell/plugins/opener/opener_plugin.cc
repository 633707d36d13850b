#include "shell/plugins/plugins.h"
#include "shell/scripts/embedded_js.h"

namespace orvel {

PluginPtr create_opener_plugin(bool intercept_link_clicks) {
  // The link-click script joins the page only with link interception on.
  return make_plugin("opener", {},
                     intercept_link_clicks ? scripts::js::opener_link_clicks : std::string_view{});
}

}  // namespace orvel
