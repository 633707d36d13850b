// The call scope of a file-system command: built afresh for every call from the scope entries
// the access check attached to it (the fs global scope first, then the command scopes of the
// matched rules; allow entries, then deny entries).
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "shell/access/scope_kind.h"
#include "shell/core/command.h"
#include "shell/plugins/fs/path_scope.h"

namespace orvel::fs {

// The folder a scope entry's leading variable ("$APPDATA") stands for: nothing when the
// component is no variable, an error when it is one whose folder is unknown.
using FolderOfVariable = std::function<std::optional<Expected<std::string>>(std::string_view)>;

// One fs scope entry: a string, or an object whose `path` is a string.
Expected<std::string> read_scope_entry(const nlohmann::json& entry);
const ScopeKind<std::string>& fs_scope_kind();

// The entry text with a leading variable replaced by its folder; nothing when the variable's
// folder is unknown (such an entry is skipped).
std::optional<std::string> expand_variable(std::string_view text, const FolderOfVariable& folder);

// The call scope; the first entry that cannot be read or compiled gives the call's error text.
Expected<std::unique_ptr<PathScope>> build_call_scope(const CommandCall& call,
                                                      bool require_literal_leading_dot,
                                                      const FolderOfVariable& folder);

// A scope from plain allow and deny lists of entry texts (for tests and for the above).
Expected<std::unique_ptr<PathScope>> build_scope(const std::vector<std::string>& allow,
                                                 const std::vector<std::string>& deny,
                                                 bool require_literal_leading_dot,
                                                 const FolderOfVariable& folder);

}  // namespace orvel::fs
