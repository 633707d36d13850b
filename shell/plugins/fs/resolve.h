// Resolving a path argument of a file-system command: the URL turned into a path, the base
// folder applied, and the path checked against the plugin scope and the call scope.
#pragma once

#include <optional>
#include <string>

#include "shell/core/base_folder.h"
#include "shell/core/command_list.h"
#include "shell/plugins/fs/fs_path.h"
#include "shell/plugins/fs/path_scope.h"

namespace orvel::fs {

// What the plugin keeps for the life of the application.
struct FsState {
  // The setting requireLiteralLeadingDot (on when absent): the call scope's leading-dot rule and
  // the rule both forbidden sets are matched with.
  bool require_literal_leading_dot = true;
  PathScope* plugin_scope = &app_path_scope();
};

struct ResolvedPath {
  // The path as the command names it in its texts: after the base folder, before any link.
  std::string path;
  // The form the scopes matched (matched_form): the canonical path, or for a path that does not
  // exist the canonical form of its existing part with the rest appended (a dangling link's
  // target included). Commands that follow links open this one, without following a link in
  // its last component, so they open what was checked.
  std::string checked;
};

// The folder joined with a path as resolve_directory does: a path beginning with "/" replaces
// the folder, except under the resource folder, where every component is kept inside it.
std::string join_base_folder(BaseFolder base, std::string folder, std::string_view path);

// The scope check of steps 4 to 6: "forbidden path: {path}" unless allowed.
Expected<ResolvedPath> check_path(std::string path, const PathScope& plugin, const PathScope& call,
                                  bool require_literal_leading_dot);

// The whole resolution of one path argument for a call. Any thread.
Expected<ResolvedPath> resolve_path(const CommandContext& c, const FsState& state,
                                    const FsPath& arg, std::optional<BaseFolder> base);

}  // namespace orvel::fs
