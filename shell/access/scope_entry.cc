/*
 * Builds, searches and converts the nested values that scope lists hold.
 */
#include "shell/access/scope_entry.h"

namespace orvel {

ScopeEntry ScopeEntry::map_of(std::string name, ScopeEntry value) {
  ScopeEntry entry = map();
  entry.set_member(std::move(name), std::move(value));
  return entry;
}

void ScopeEntry::set_member(std::string name, ScopeEntry value) {
  // Drops any earlier payload, such as a string or a list; without this, std::get would throw
  // std::bad_variant_access on the next line.
  if (!is_map()) value_ = Map{};
  std::get<Map>(value_).insert_or_assign(std::move(name), std::move(value));
}

// The result points into this entry's own map, so it must not outlive the entry or a change of its
// kind.
const ScopeEntry* ScopeEntry::member(std::string_view name) const {
  const Map* members = std::get_if<Map>(&value_);
  if (members == nullptr) return nullptr;
  auto it = members->find(name);
  return it == members->end() ? nullptr : &it->second;
}

nlohmann::json ScopeEntry::to_json() const {
  // std::visit picks the overload for the kind held; lists and maps call to_json again on their
  // children, so nesting depth becomes call depth.
  struct ToJson {
    nlohmann::json operator()(std::nullptr_t) const { return nullptr; }
    nlohmann::json operator()(bool b) const { return b; }
    nlohmann::json operator()(std::int64_t n) const { return n; }
    nlohmann::json operator()(double d) const { return d; }
    nlohmann::json operator()(const std::string& s) const { return s; }
    nlohmann::json operator()(const List& items) const {
      // Starting from array() makes an empty list come out as [], since a default-constructed json
      // would be null; object() below does the same for {}.
      nlohmann::json out = nlohmann::json::array();
      for (const ScopeEntry& item : items) out.push_back(item.to_json());
      return out;
    }
    nlohmann::json operator()(const Map& members) const {
      nlohmann::json out = nlohmann::json::object();
      for (const auto& [name, member] : members) out.emplace(name, member.to_json());
      return out;
    }
  };
  return std::visit(ToJson{}, value_);
}

}  // namespace orvel
