// The resolved access table: which command keys are granted, to which windows, web views and
// origins, and the scope lists that rules and plugins refer to.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/access/caller_origin.h"
#include "shell/access/scope_entry.h"
#include "shell/support/glob/glob.h"

namespace orvel {

// Tests a caller URL against a compiled URL pattern.
using UrlMatcher = std::function<bool(std::string_view url)>;

// A URL pattern of a remote rule, kept as its text and in compiled form.
struct RemoteUrlPattern {
  std::string text;
  UrlMatcher matches;
};

// From where the caller of a rule must come: local, or remote with a page URL the pattern matches.
struct RuleContext {
  std::optional<RemoteUrlPattern> remote;  // absent: local

  static RuleContext local() { return {}; }
  static RuleContext remote_url(std::string pattern_text, UrlMatcher matcher) {
    return {RemoteUrlPattern{std::move(pattern_text), std::move(matcher)}};
  }
  bool is_local() const { return !remote.has_value(); }
  // True for a local rule and a local caller, or a remote rule whose pattern matches a remote
  // caller's URL.
  bool fits(const CallerOrigin& origin) const {
    if (origin.is_local()) return is_local();
    return remote && remote->matches && remote->matches(origin.url);
  }
};

// One rule granting (or denying) a command key.
struct CommandRule {
  RuleContext context;
  std::vector<Glob> window_globs;  // compiled once, when the table is built
  std::vector<Glob> webview_globs;
  std::optional<ScopeId> scope;  // absent: the rule adds no command scope

  // The context fits the origin and a web-view glob matches the web view's label, or else a
  // window glob the window's label.
  bool applies(std::string_view window_label, std::string_view webview_label,
               const CallerOrigin& origin) const;
};

using RuleList = std::vector<CommandRule>;
// Maps keyed by whole command keys, compared as exact byte strings.
using RuleMap = std::map<std::string, RuleList, std::less<>>;

struct CommandTable {
  RuleMap allowed;
  RuleMap denied;
  std::map<ScopeId, ScopeLists> command_scopes;
  std::map<std::string, ScopeLists, std::less<>> global_scopes;  // by plugin name
  bool app_rules_present = false;

  // Each enters a value under its key, replacing (and releasing) any earlier value.
  void add_allowed(std::string key, RuleList rules);
  void add_denied(std::string key, RuleList rules);
  void set_command_scope(ScopeId id, ScopeLists lists);
  void set_global_scope(std::string plugin, ScopeLists lists);
};

// The plugin name under which the program's own commands would find a global scope.
inline constexpr std::string_view kAppAclScopeKey = "__app-acl__";

}  // namespace orvel
