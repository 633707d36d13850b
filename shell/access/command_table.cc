/*
 * Decides whether one rule covers a call, and fills the maps that hold such rules. A rule tests
 * the caller's origin first and the labels after it. The add and set functions overwrite, so all
 * rules for one key must arrive in a single list.
 */
#include "shell/access/command_table.h"

#include <utility>

namespace orvel {

bool CommandRule::applies(std::string_view window_label, std::string_view webview_label,
                          const CallerOrigin& origin) const {
  if (!context.fits(origin)) return false;
  for (const Glob& glob : webview_globs) {
    if (glob.matches(webview_label)) return true;
  }
  // Reached only when no web-view glob matched; a rule with both glob lists empty applies to
  // nothing.
  for (const Glob& glob : window_globs) {
    if (glob.matches(window_label)) return true;
  }
  return false;
}

void CommandTable::add_allowed(std::string key, RuleList rules) {
  allowed.insert_or_assign(std::move(key), std::move(rules));
}

void CommandTable::add_denied(std::string key, RuleList rules) {
  denied.insert_or_assign(std::move(key), std::move(rules));
}

void CommandTable::set_command_scope(ScopeId id, ScopeLists lists) {
  command_scopes.insert_or_assign(id, std::move(lists));
}

void CommandTable::set_global_scope(std::string plugin, ScopeLists lists) {
  global_scopes.insert_or_assign(std::move(plugin), std::move(lists));
}

}  // namespace orvel
