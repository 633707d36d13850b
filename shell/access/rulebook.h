// The permission catalogue of a plugin or shell part: named rules and named lists of them.
// Carried by the access authority for the life of the process; nothing consults it at run time.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell/access/scope_entry.h"

namespace orvel {

// One named permission.
struct AccessRule {
  std::string identifier;
  std::vector<std::string> allowed_commands;  // bare command names
  std::vector<std::string> denied_commands;
  std::optional<std::string> description;
  std::optional<std::vector<ScopeEntry>> scope_allow;
  std::optional<std::vector<ScopeEntry>> scope_deny;
  std::optional<std::vector<std::string>> platforms;  // absent: every platform
  std::optional<std::uint64_t> version;               // greater than zero when present

  friend bool operator==(const AccessRule&, const AccessRule&) = default;
};

// A named, ordered list of rule or bundle identifiers. A member with ":" names an entry of
// another rulebook: the rulebook key, ":" and the identifier, split at the last ":".
struct RuleBundle {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;

  friend bool operator==(const RuleBundle&, const RuleBundle&) = default;
};

struct PluginRulebook {
  std::optional<RuleBundle> default_bundle;
  std::optional<nlohmann::json> global_scope_schema;
  std::map<std::string, AccessRule, std::less<>> rules;    // by the rule's identifier
  std::map<std::string, RuleBundle, std::less<>> bundles;  // further bundles, not the default

  // Enter under the record's own identifier, replacing an earlier record of that identifier.
  void add_rule(AccessRule rule);
  void add_bundle(RuleBundle bundle);

  friend bool operator==(const PluginRulebook&, const PluginRulebook&) = default;
};

// Rulebooks by key: a plugin's name, "core:" + a shell part's name, or "core".
using Rulebooks = std::map<std::string, PluginRulebook, std::less<>>;

// Enters a rulebook under `key`, replacing an earlier one.
void add_rulebook(Rulebooks& books, std::string key, PluginRulebook book);

}  // namespace orvel
