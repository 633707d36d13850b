/*
 * Gives each scope kind object a process-wide id, counting up from 1.
 */
#include "shell/access/scope_kind.h"

#include <atomic>

namespace orvel {

namespace {
std::atomic<std::uint64_t> next_kind_id{1};
}  // namespace

// Relaxed order is enough: the ids need only differ.
ScopeKindBase::ScopeKindBase() : id_(next_kind_id.fetch_add(1, std::memory_order_relaxed)) {}

}  // namespace orvel
