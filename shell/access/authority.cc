/*
 * Decides which rules grant a call and decodes scopes on demand, keeping each decoded result for
 * later calls. Matching reads only the unchanging table and takes no lock itself. Scope requests
 * go through the caches: look up the slot by kind id, otherwise decode the table's lists and add a
 * slot, all under the authority's lock.
 */
#include "shell/access/authority.h"

#include <string>

#include "shell/access/fatal.h"

namespace orvel {

struct AccessAuthority::Caches {
  std::mutex lock;                   // the authority's lock
  std::map<ScopeId, Store> command;  // one store per command scope id
  std::mutex global_lock;            // the global scope cache's own lock
  Store global;
};

namespace {

// Returns a pointer into the store, which a later emplace_back may invalidate, so callers copy the
// shared_ptr while still holding the lock.
const std::shared_ptr<const void>* find_slot(
    const std::vector<std::pair<std::uint64_t, std::shared_ptr<const void>>>& store,
    std::uint64_t kind) {
  for (const auto& [id, scope] : store) {
    if (id == kind) return &scope;
  }
  return nullptr;
}

}  // namespace

AccessAuthority::AccessAuthority(Rulebooks rulebooks, CommandTable table,
                                 std::unique_ptr<Caches> caches)
    : rulebooks_(std::move(rulebooks)), table_(std::move(table)), caches_(std::move(caches)) {}

// Defaulted here, where Caches is complete, as unique_ptr needs that to delete it. A move hands
// over the pointer, so the mutexes stay at their address.
AccessAuthority::AccessAuthority(AccessAuthority&&) noexcept = default;
AccessAuthority& AccessAuthority::operator=(AccessAuthority&&) noexcept = default;
AccessAuthority::~AccessAuthority() = default;

AccessAuthority AccessAuthority::from_tables(Rulebooks rulebooks, CommandTable table) {
  auto caches = std::make_unique<Caches>();
  // Runs before the table is moved from. Stores are created only here, so the scope lookup can
  // treat a missing id as fatal.
  for (const auto& entry : table.command_scopes)
    caches->command.emplace_hint(caches->command.end(), entry.first, Store{});
  return AccessAuthority(std::move(rulebooks), std::move(table), std::move(caches));
}

std::unique_lock<std::mutex> AccessAuthority::lock() const {
  return std::unique_lock<std::mutex>(caches_->lock);
}

std::optional<MatchedRules> AccessAuthority::match_rules(std::string_view key,
                                                         std::string_view window_label,
                                                         std::string_view webview_label,
                                                         const CallerOrigin& origin) const {
  // Denials come first and look only at the origin, not the labels: one fitting denied rule
  // refuses the key for every window, whatever is allowed.
  if (auto denied = table_.denied.find(key); denied != table_.denied.end()) {
    for (const CommandRule& rule : denied->second) {
      if (rule.context.fits(origin)) return std::nullopt;
    }
  }
  auto allowed = table_.allowed.find(key);
  if (allowed == table_.allowed.end()) return std::nullopt;
  MatchedRules kept;
  for (const CommandRule& rule : allowed->second) {
    if (rule.applies(window_label, webview_label, origin)) kept.push_back(&rule);
  }
  if (kept.empty()) return std::nullopt;
  return kept;
}

Expected<AccessAuthority::ErasedScope, std::string> AccessAuthority::cached_command_scope(
    ScopeId id, const ScopeKindBase& kind, ErasedDecode decode) const {
  // Held across the decode too, so two threads cannot decode the same kind twice. The mutex is not
  // recursive, so a decoder must not call back into a method that locks.
  std::lock_guard<std::mutex> guard(caches_->lock);
  auto store = caches_->command.find(id);
  auto lists = table_.command_scopes.find(id);
  if (store == caches_->command.end() || lists == table_.command_scopes.end()) {
    access_fatal("missing command scope for key " + std::to_string(id));
  }
  if (const ErasedScope* cached = find_slot(store->second, kind.id())) return *cached;
  auto decoded = decode(kind, lists->second);
  // A failure is not stored; the next request decodes again.
  if (!decoded) return decoded;
  store->second.emplace_back(kind.id(), decoded.value());
  return decoded;
}

Expected<AccessAuthority::ErasedScope, std::string> AccessAuthority::cached_global_scope(
    std::string_view plugin, const ScopeKindBase& kind, ErasedDecode decode) const {
  // Authority lock first, then the global one, the same order as in global_cache_slots; reversing
  // it in one place could deadlock.
  std::lock_guard<std::mutex> guard(caches_->lock);
  std::lock_guard<std::mutex> global_guard(caches_->global_lock);
  // The plugin name plays no part in this lookup, so a kind has to be requested with the same
  // plugin each time.
  if (const ErasedScope* cached = find_slot(caches_->global, kind.id())) return *cached;
  // Never destroyed: commands still running while the process ends may ask for scopes.
  static const ScopeLists* const no_scope = new ScopeLists;
  auto lists = table_.global_scopes.find(plugin);
  auto decoded = decode(kind, lists == table_.global_scopes.end() ? *no_scope : lists->second);
  if (!decoded) return decoded;
  caches_->global.emplace_back(kind.id(), decoded.value());
  return decoded;
}

std::vector<std::pair<ScopeId, std::size_t>> AccessAuthority::scope_cache_slots() const {
  std::lock_guard<std::mutex> guard(caches_->lock);
  std::vector<std::pair<ScopeId, std::size_t>> out;
  out.reserve(caches_->command.size());
  for (const auto& [id, store] : caches_->command) out.emplace_back(id, store.size());
  return out;
}

std::size_t AccessAuthority::global_cache_slots() const {
  std::lock_guard<std::mutex> guard(caches_->lock);
  std::lock_guard<std::mutex> global_guard(caches_->global_lock);
  return caches_->global.size();
}

}  // namespace orvel
