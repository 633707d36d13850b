// The access authority: built once at start-up from the rulebooks and the command table; answers
// which rules grant a call, and hands plugin commands their decoded scopes.
//
// Threads: the tables never change after from_tables, so the authority may be read from any
// thread. The authority has one lock: the bridge holds it (lock()) across match_rules and
// app_rules_present; command_scope and global_scope take it themselves, so they must not be
// called while holding it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/access/caller_origin.h"
#include "shell/access/command_table.h"
#include "shell/access/rulebook.h"
#include "shell/access/scope_kind.h"
#include "shell/support/base/expected.h"

namespace orvel {

// The rules that granted a call, in table order. They point into the authority's table, which
// stays where it is for the life of the authority (moving the authority does not move it).
using MatchedRules = std::vector<const CommandRule*>;

class AccessAuthority {
 public:
  // Keeps both as given; the scope cache gets one empty store per command scope id, the global
  // scope cache starts empty. Cannot fail.
  static AccessAuthority from_tables(Rulebooks rulebooks, CommandTable table);

  AccessAuthority(AccessAuthority&&) noexcept;
  AccessAuthority& operator=(AccessAuthority&&) noexcept;
  ~AccessAuthority();

  // The authority's lock, for the bridge's access check.
  [[nodiscard]] std::unique_lock<std::mutex> lock() const;

  // Refused (nullopt) when a denied rule of `key` fits the origin, when `key` has no allowed
  // rules, or when none applies; else the applying allowed rules, in stored order.
  std::optional<MatchedRules> match_rules(std::string_view key, std::string_view window_label,
                                          std::string_view webview_label,
                                          const CallerOrigin& origin) const;

  bool app_rules_present() const { return table_.app_rules_present; }

  // The command scope of a call with these matched rules, decoded into `kind`: one shared
  // decoded scope per ScopeId, in rule order, rules without one skipped. The first entry that
  // cannot be decoded gives its error text. An id that the table lacks is fatal.
  template <class Entry>
  Expected<CommandScope<Entry>, std::string> command_scope(
      std::span<const CommandRule* const> rules, const ScopeKind<Entry>& kind) const {
    CommandScope<Entry> out;
    for (const CommandRule* rule : rules) {
      if (!rule->scope) continue;
      auto scope = cached_command_scope(*rule->scope, kind, &decode_erased<Entry>);
      if (!scope) return unexpected(std::move(scope).error());
      out.push_back(std::static_pointer_cast<const DecodedScope<Entry>>(std::move(scope).value()));
    }
    return out;
  }

  // The global scope of `plugin` (kAppAclScopeKey for the program's own commands) decoded into
  // `kind`; a plugin without one gets two empty lists. Cached once per kind: each kind belongs
  // to one plugin.
  template <class Entry>
  Expected<SharedScope<Entry>, std::string> global_scope(std::string_view plugin,
                                                         const ScopeKind<Entry>& kind) const {
    auto scope = cached_global_scope(plugin, kind, &decode_erased<Entry>);
    if (!scope) return unexpected(std::move(scope).error());
    return std::static_pointer_cast<const DecodedScope<Entry>>(std::move(scope).value());
  }

  // The tables as built; read-only.
  const Rulebooks& rulebooks() const { return rulebooks_; }
  const CommandTable& table() const { return table_; }

  // Cache contents: the ids of the scope cache, each with its number of decoded kinds; the number
  // of decoded kinds in the global scope cache.
  std::vector<std::pair<ScopeId, std::size_t>> scope_cache_slots() const;
  std::size_t global_cache_slots() const;

 private:
  using ErasedScope = std::shared_ptr<const void>;
  using ErasedDecode = Expected<ErasedScope, std::string> (*)(const ScopeKindBase& kind,
                                                              const ScopeLists& lists);
  // Decoded scopes of one scope, one slot per kind id.
  using Store = std::vector<std::pair<std::uint64_t, ErasedScope>>;
  struct Caches;

  AccessAuthority(Rulebooks rulebooks, CommandTable table, std::unique_ptr<Caches> caches);

  template <class Entry>
  static Expected<ErasedScope, std::string> decode_erased(const ScopeKindBase& kind,
                                                          const ScopeLists& lists) {
    auto decoded = static_cast<const ScopeKind<Entry>&>(kind).decode(lists);
    if (!decoded) return unexpected(std::move(decoded).error());
    return ErasedScope(std::move(decoded).value());
  }

  Expected<ErasedScope, std::string> cached_command_scope(ScopeId id, const ScopeKindBase& kind,
                                                          ErasedDecode decode) const;
  Expected<ErasedScope, std::string> cached_global_scope(std::string_view plugin,
                                                         const ScopeKindBase& kind,
                                                         ErasedDecode decode) const;

  Rulebooks rulebooks_;  // kept, never read by the authority
  CommandTable table_;
  std::unique_ptr<Caches> caches_;
};

}  // namespace orvel
