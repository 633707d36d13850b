/*
 * Gathers allow and deny texts for one call and compiles them into a new PathScope that the caller
 * owns. build_call_scope collects the texts from the call's authority, build_scope passes both
 * lists through add_all, and expand_variable rewrites each text just before it is added.
 * read_scope_entry reaches the authority inside fs_scope_kind. Errors travel up as text, and the
 * half-built scope is dropped on the way.
 */
#include "shell/plugins/fs/call_scope.h"

#include "shell/access/authority.h"

namespace orvel::fs {

Expected<std::string> read_scope_entry(const nlohmann::json& entry) {
  if (entry.is_string()) return entry.get<std::string>();
  if (entry.is_object()) {
    auto it = entry.find("path");
    if (it != entry.end() && it->is_string()) return it->get<std::string>();
  }
  return unexpected(std::string("data did not match any variant of untagged enum FsScopeEntry"));
}

const ScopeKind<std::string>& fs_scope_kind() {
  // Never destroyed: a task may still check a scope while the process ends.
  static const auto* kind = new ScopeKind<std::string>(&read_scope_entry);
  return *kind;
}

std::optional<std::string> expand_variable(std::string_view text, const FolderOfVariable& folder) {
  const std::size_t end = text.find('/');
  const std::string_view first = text.substr(0, end);
  // Only the first component can be a variable: "/a/$X" has an empty first component and comes
  // back unchanged, as does every text when no folder function is given.
  if (first.empty() || first.front() != '$' || !folder) return std::string(text);
  auto resolved = folder(first);
  if (!resolved) return std::string(text);
  if (!*resolved) return std::nullopt;
  std::string_view base = **resolved;
  if (end == std::string_view::npos) return std::string(base);
  // The rest of the text brings its own slash, so one at the end of the folder is dropped:
  // "/data/" for $X turns "$X/logs" into "/data/logs", not "/data//logs".
  if (!base.empty() && base.back() == '/') base.remove_suffix(1);
  std::string out;
  out.reserve(base.size() + text.size() - end);
  out.append(base).append(text.substr(end));
  return out;
}

namespace {

Status<> add_all(PathScope& scope, const std::vector<std::string>& texts, bool allow,
                 const FolderOfVariable& folder) {
  for (const std::string& text : texts) {
    auto expanded = expand_variable(text, folder);
    if (!expanded) continue;
    auto added = allow ? scope.allow_entry(*expanded) : scope.forbid_entry(*expanded);
    if (!added) return added;
  }
  return Ok{};
}

}  // namespace

Expected<std::unique_ptr<PathScope>> build_scope(const std::vector<std::string>& allow,
                                                 const std::vector<std::string>& deny,
                                                 bool require_literal_leading_dot,
                                                 const FolderOfVariable& folder) {
  auto scope = std::make_unique<PathScope>(require_literal_leading_dot);
  if (auto r = add_all(*scope, allow, true, folder); !r) return unexpected(std::move(r).error());
  if (auto r = add_all(*scope, deny, false, folder); !r) return unexpected(std::move(r).error());
  return scope;
}

Expected<std::unique_ptr<PathScope>> build_call_scope(const CommandCall& call,
                                                      bool require_literal_leading_dot,
                                                      const FolderOfVariable& folder) {
  std::vector<std::string> allow, deny;
  // Without an authority both lists stay empty, and the scope is built with no entries.
  if (const AccessAuthority* authority = call.authority.get()) {
    auto global = authority->global_scope("fs", fs_scope_kind());
    if (!global) return unexpected(std::move(global).error());
    // Copied, because the command scopes' entries are appended to these lists below and the global
    // scope itself must not change.
    allow = (*global)->allow;
    deny = (*global)->deny;
    auto commands = authority->command_scope(call.rules, fs_scope_kind());
    if (!commands) return unexpected(std::move(commands).error());
    for (const auto& scope : *commands) {
      allow.insert(allow.end(), scope->allow.begin(), scope->allow.end());
    }
    for (const auto& scope : *commands) {
      deny.insert(deny.end(), scope->deny.begin(), scope->deny.end());
    }
  }
  return build_scope(allow, deny, require_literal_leading_dot, folder);
}

}  // namespace orvel::fs
