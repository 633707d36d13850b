/*
 * Turns a path argument of a command into the path to use, or into the error that refuses it.
 * resolve_path takes the path out of the argument, puts it under the base folder if one is given,
 * builds the scope of this one call and hands both to check_path. The first step that fails ends
 * the work with its own error, so a scope is matched only against the finished path.
 */
#include "shell/plugins/fs/resolve.h"

#include "shell/commands/path/path_rules.h"
#include "shell/core/shell.h"
#include "shell/plugins/fs/call_scope.h"

namespace orvel::fs {

std::string join_base_folder(BaseFolder base, std::string folder, std::string_view path) {
  if (base != BaseFolder::Resource) return push_path(std::move(folder), path);
  return push_path(std::move(folder), path_rules::resource_relative(path));
}

Expected<ResolvedPath> check_path(std::string path, const PathScope& plugin, const PathScope& call,
                                  bool require_literal_leading_dot) {
  // A NUL cannot stand in a path: such a path is never matched, so never allowed.
  auto matched = path.find('\0') == std::string::npos ? matched_form(path) : std::nullopt;
  if (matched) {
    // A forbid in either scope beats an allow in the other: a path the plugin allows and the call
    // forbids is refused. One allow is enough, and a path that neither scope mentions is refused
    // too.
    const bool forbidden = plugin.forbids(*matched, require_literal_leading_dot) ||
                           call.forbids(*matched, require_literal_leading_dot);
    if (!forbidden && (plugin.allows(*matched) || call.allows(*matched))) {
      return ResolvedPath{std::move(path), std::move(*matched)};
    }
  }
  // An unmatchable path ends here as well, with the same text as a forbidden one. The path is
  // still whole, since it is moved from only on success.
  return unexpected("forbidden path: " + path);
}

Expected<ResolvedPath> resolve_path(const CommandContext& c, const FsState& state,
                                    const FsPath& arg, std::optional<BaseFolder> base) {
  auto path = arg.to_path();
  if (!path) return unexpected(std::move(path).error());
  const AppContext& context = c.shell->context();
  if (base) {
    auto folder = resolve_base_folder(*base, context);
    if (!folder) return unexpected(std::move(folder).error());
    *path = join_base_folder(*base, std::move(*folder), *path);
  }
  // Three outcomes: nullopt for a name that is no base folder, an error for a known folder that
  // cannot be resolved, otherwise the folder.
  FolderOfVariable folders =
      [&context](std::string_view name) -> std::optional<Expected<std::string>> {
    auto which = base_folder_from_variable(name);
    if (!which) return std::nullopt;
    return resolve_base_folder(*which, context);
  };
  auto call_scope = build_call_scope(c.call, state.require_literal_leading_dot, folders);
  if (!call_scope) return unexpected(std::move(call_scope).error());
  return check_path(std::move(*path), *state.plugin_scope, **call_scope,
                    state.require_literal_leading_dot);
}

}  // namespace orvel::fs
