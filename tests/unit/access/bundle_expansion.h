// Test helper: expands a rulebook bundle the way the rulebooks describe it, member by member.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/access/rulebook.h"
#include "shell/access/scope_entry.h"

namespace orvel::test {

struct ExpandedRule {
  std::string book;  // the rulebook key the rule was found in
  const AccessRule* rule;
};

// A member names a rule, a further bundle or "default" of `book`, or, qualified, of another
// rulebook: the key before the last ":" and the identifier after it. Throws std::logic_error
// for a member that names nothing.
const AccessRule* find_rule(const Rulebooks& books, std::string_view book, std::string_view id);
std::vector<ExpandedRule> expand_bundle(const Rulebooks& books, std::string_view book,
                                        std::string_view bundle);

// The commands the expanded rules allow, in order.
std::vector<std::string> allowed_commands(const std::vector<ExpandedRule>& rules);
// The scope allow entries the expanded rules carry, in order.
std::vector<ScopeEntry> scope_allow_entries(const std::vector<ExpandedRule>& rules);

}  // namespace orvel::test
