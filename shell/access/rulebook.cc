/*
 * Files rules, bundles and whole rulebooks in maps, where a later record replaces an earlier one
 * under the same key.
 */
#include "shell/access/rulebook.h"

#include <utility>

namespace orvel {

void PluginRulebook::add_rule(AccessRule rule) {
  // Copied first, because the next statement moves the rule away, identifier included.
  std::string key = rule.identifier;
  rules.insert_or_assign(std::move(key), std::move(rule));
}

void PluginRulebook::add_bundle(RuleBundle bundle) {
  std::string key = bundle.identifier;
  bundles.insert_or_assign(std::move(key), std::move(bundle));
}

void add_rulebook(Rulebooks& books, std::string key, PluginRulebook book) {
  books.insert_or_assign(std::move(key), std::move(book));
}

}  // namespace orvel
