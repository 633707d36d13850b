// Scope entries: the tagged values that scope lists hold, and a scope's allow and deny lists.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orvel {

// Names one entry of a command table's command scopes.
using ScopeId = std::uint64_t;

// A tagged value: null, boolean, number (integer or finite floating point), string, list, or map
// from member name (ordered by byte-wise name comparison, each name at most once).
class ScopeEntry {
 public:
  using List = std::vector<ScopeEntry>;
  using Map = std::map<std::string, ScopeEntry, std::less<>>;
  using Value = std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, List, Map>;

  ScopeEntry() = default;  // null
  static ScopeEntry null() { return ScopeEntry(); }
  static ScopeEntry boolean(bool b) { return ScopeEntry(Value(b)); }
  static ScopeEntry integer(std::int64_t n) { return ScopeEntry(Value(n)); }
  static ScopeEntry number(double d) { return ScopeEntry(Value(d)); }
  static ScopeEntry string(std::string s) { return ScopeEntry(Value(std::move(s))); }
  static ScopeEntry list(List items) { return ScopeEntry(Value(std::move(items))); }
  static ScopeEntry map() { return ScopeEntry(Value(Map{})); }
  // A map with the single member `name`.
  static ScopeEntry map_of(std::string name, ScopeEntry value);

  // Sets one member of a map entry (a non-map entry becomes an empty map first); a member
  // already present is replaced.
  void set_member(std::string name, ScopeEntry value);

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(value_); }
  bool is_string() const { return std::holds_alternative<std::string>(value_); }
  bool is_map() const { return std::holds_alternative<Map>(value_); }
  bool is_list() const { return std::holds_alternative<List>(value_); }
  // Payload accessors; only valid for entries of that kind.
  const std::string& as_string() const { return std::get<std::string>(value_); }
  const Map& as_map() const { return std::get<Map>(value_); }
  const List& as_list() const { return std::get<List>(value_); }
  // The member `name` of a map entry, or null when the entry is no map or lacks the member.
  const ScopeEntry* member(std::string_view name) const;

  const Value& value() const { return value_; }

  // The JSON counterpart: lists as arrays in order, maps as objects in name order.
  nlohmann::json to_json() const;

  friend bool operator==(const ScopeEntry& a, const ScopeEntry& b) { return a.value_ == b.value_; }

 private:
  explicit ScopeEntry(Value v) : value_(std::move(v)) {}
  Value value_;
};

// One resolved scope. Both lists are always present; an empty list means no entry.
struct ScopeLists {
  std::vector<ScopeEntry> allow;
  std::vector<ScopeEntry> deny;

  friend bool operator==(const ScopeLists&, const ScopeLists&) = default;
};

// Lets nlohmann::json take a ScopeEntry directly (`nlohmann::json j = entry;`).
inline void to_json(nlohmann::json& out, const ScopeEntry& entry) { out = entry.to_json(); }

}  // namespace orvel
