/*
 * Answers four questions about the application from data already in memory, so each handler
 * returns its value directly and has no failure path. Name and version come from the context's
 * identity, the identifier from its settings, and the shell's version from a compile-time
 * constant.
 */
#include "shell/commands/app/app_commands.h"

#include "shell/core/shell.h"

namespace orvel {
namespace {

const AppContext& context_of(const CommandContext& c) { return c.shell->context(); }

CommandResult version(CommandContext& c) {
  return Json(context_of(c).identity.version.to_string());
}
CommandResult name(CommandContext& c) { return Json(context_of(c).identity.name); }
// Needs no context, unlike the other three.
CommandResult orvel_version(CommandContext&) { return Json(std::string(kShellVersion)); }
CommandResult identifier(CommandContext& c) { return Json(context_of(c).settings.identifier); }

}  // namespace

PluginPtr create_app_part() {
  return make_plugin("app", {
                                {"version", RunMode::Main, version},
                                {"name", RunMode::Main, name},
                                {"orvel_version", RunMode::Main, orvel_version},
                                {"identifier", RunMode::Main, identifier},
                            });
}

}  // namespace orvel
