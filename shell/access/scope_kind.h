// Scope entry kinds: how a plugin reads the raw entries of its scopes into entries of its own.
//
// A plugin defines one ScopeKind for its entry type, with static storage duration, e.g.
//
//   const ScopeKind<UrlEntry>& http_scope_kind() {
//     static const ScopeKind<UrlEntry> kind(&read_url_entry);
//     return kind;
//   }
//
// and asks the AccessAuthority for its command or global scope with it. The authority decodes
// each scope at most once per kind and hands out the decoded lists shared, never copied.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "shell/access/scope_entry.h"
#include "shell/support/base/expected.h"

namespace orvel {

// One scope's allow and deny lists, decoded into a plugin's entry type.
template <class Entry>
struct DecodedScope {
  std::vector<Entry> allow;
  std::vector<Entry> deny;
};

template <class Entry>
using SharedScope = std::shared_ptr<const DecodedScope<Entry>>;

// A call's command scope: the decoded scope of each ScopeId of its matched rules, in rule order.
template <class Entry>
using CommandScope = std::vector<SharedScope<Entry>>;

// The identity of an entry kind in the authority's caches; every kind object gets its own.
class ScopeKindBase {
 public:
  ScopeKindBase(const ScopeKindBase&) = delete;
  ScopeKindBase& operator=(const ScopeKindBase&) = delete;
  std::uint64_t id() const { return id_; }

 protected:
  ScopeKindBase();
  ~ScopeKindBase() = default;

 private:
  std::uint64_t id_;
};

template <class Entry>
class ScopeKind : public ScopeKindBase {
 public:
  // Reads one entry, given as its JSON counterpart; the error is the text the command rejects
  // the call with. Called under the authority's lock: it must not call back into the authority.
  using Decode = std::function<Expected<Entry, std::string>(const nlohmann::json& entry)>;

  explicit ScopeKind(Decode decode) : decode_(std::move(decode)) {}

  // Decodes every allow entry, then every deny entry, in order; the first entry that cannot be
  // decoded ends it with its error text.
  Expected<SharedScope<Entry>, std::string> decode(const ScopeLists& lists) const {
    auto out = std::make_shared<DecodedScope<Entry>>();
    out->allow.reserve(lists.allow.size());
    out->deny.reserve(lists.deny.size());
    for (const ScopeEntry& entry : lists.allow) {
      auto decoded = decode_(entry.to_json());
      if (!decoded) return unexpected(std::move(decoded).error());
      out->allow.push_back(std::move(decoded).value());
    }
    for (const ScopeEntry& entry : lists.deny) {
      auto decoded = decode_(entry.to_json());
      if (!decoded) return unexpected(std::move(decoded).error());
      out->deny.push_back(std::move(decoded).value());
    }
    return SharedScope<Entry>(std::move(out));
  }

 private:
  Decode decode_;
};

}  // namespace orvel
