#include "shell/commands/resources/resources_commands.h"

#include "shell/core/shell.h"

namespace orvel {
namespace {

// Looks in the calling web view's table, then its window's, then the application's.
CommandResult close(CommandContext& c) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return fail(std::move(rid).error());
  if (c.shell->webview_handles(c.call.view.id)->close(*rid) ||
      c.shell->window_handles(c.call.view.window_label)->close(*rid) ||
      c.shell->app_handles()->close(*rid))
    return Json(nullptr);
  return fail(invalid_rid_text(*rid));
}

}  // namespace

PluginPtr create_resources_part() {
  return make_plugin("resources", {{"close", RunMode::Main, close}});
}

}  // namespace orvel
