/*
 * Flattens a bundle into the rules it reaches, depth first and in member order. The recursion
 * appends to one output list, and the two collectors then join the commands or scope entries of
 * that list in the same order. A rule reached twice is listed twice. Results hold pointers into
 * the rulebooks passed in, so those must outlive the results.
 */
#include "tests/unit/access/bundle_expansion.h"

#include <stdexcept>

namespace orvel::test {

namespace {

const PluginRulebook& book_at(const Rulebooks& books, std::string_view key) {
  auto it = books.find(key);
  if (it == books.end()) throw std::logic_error("no rulebook " + std::string(key));
  return it->second;
}

void expand_into(const Rulebooks& books, std::string_view book_key, std::string_view bundle_id,
                 std::vector<ExpandedRule>& out) {
  const PluginRulebook& book = book_at(books, book_key);
  const RuleBundle* bundle = nullptr;
  // The default bundle lives in its own optional field, so the bundles map is not searched for
  // this name.
  if (bundle_id == "default") {
    if (book.default_bundle) bundle = &*book.default_bundle;
  } else if (auto it = book.bundles.find(bundle_id); it != book.bundles.end()) {
    bundle = &it->second;
  }
  if (bundle == nullptr) {
    throw std::logic_error("no bundle " + std::string(bundle_id) + " in " + std::string(book_key));
  }
  for (const std::string& member : bundle->members) {
    std::string_view key = book_key;
    std::string_view id = member;
    // Book keys may hold a colon themselves, so "core:window:default" has to give "core:window"
    // and "default". Without a colon the current book is kept.
    if (auto colon = id.rfind(':'); colon != std::string_view::npos) {
      key = id.substr(0, colon);
      id = id.substr(colon + 1);
    }
    const PluginRulebook& target = book_at(books, key);
    // Rules win over bundles of the same name. Any other name recurses, and that call throws if it
    // finds no bundle.
    if (auto rule = target.rules.find(id); rule != target.rules.end()) {
      out.push_back({std::string(key), &rule->second});
    } else {
      expand_into(books, key, id, out);
    }
  }
}

}  // namespace

const AccessRule* find_rule(const Rulebooks& books, std::string_view book, std::string_view id) {
  auto it = books.find(book);
  if (it == books.end()) return nullptr;
  auto rule = it->second.rules.find(id);
  return rule == it->second.rules.end() ? nullptr : &rule->second;
}

std::vector<ExpandedRule> expand_bundle(const Rulebooks& books, std::string_view book,
                                        std::string_view bundle) {
  std::vector<ExpandedRule> out;
  expand_into(books, book, bundle, out);
  return out;
}

std::vector<std::string> allowed_commands(const std::vector<ExpandedRule>& rules) {
  std::vector<std::string> out;
  for (const ExpandedRule& r : rules) {
    out.insert(out.end(), r.rule->allowed_commands.begin(), r.rule->allowed_commands.end());
  }
  return out;
}

std::vector<ScopeEntry> scope_allow_entries(const std::vector<ExpandedRule>& rules) {
  std::vector<ScopeEntry> out;
  for (const ExpandedRule& r : rules) {
    if (r.rule->scope_allow) {
      out.insert(out.end(), r.rule->scope_allow->begin(), r.rule->scope_allow->end());
    }
  }
  return out;
}

}  // namespace orvel::test
