/*
 * Stores shared objects under random handles and removes them again. The lock covers the map
 * alone: random bytes are drawn before it is taken, and close operations run after it is released.
 */
#include "shell/core/handle_table.h"

#include <cstdint>
#include <cstring>

#include "shell/core/fatal.h"
#include "shell/support/base/os_error.h"
#include "shell/support/base/random.h"

namespace orvel {

std::string invalid_rid_text(Rid rid) {
  return "The resource id " + std::to_string(rid) + " is invalid.";
}

Rid random_rid() {
  std::uint8_t bytes[sizeof(Rid)];
  if (auto filled = fill_random(bytes); !filled) {
    panic("failed to get random bytes: " + os_error_text(filled.error()));
  }
  Rid rid = 0;
  std::memcpy(&rid, bytes, sizeof rid);
  return rid;
}

Rid HandleTable::insert(Entry entry) {
  // Draw outside the lock; only the check and the insertion hold it.
  for (;;) {
    Rid rid = random_rid();
    std::lock_guard<std::mutex> guard(lock_);
    // The entry is copied, not moved, because emplace may consume its argument even when the
    // handle is taken, and the next round needs it.
    if (entries_.emplace(rid, entry).second) return rid;
  }
}

bool HandleTable::close(Rid rid) {
  Entry removed{std::type_index(typeid(void)), nullptr, nullptr};
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = entries_.find(rid);
    if (it == entries_.end()) return false;
    removed = std::move(it->second);
    entries_.erase(it);
  }
  // With the lock released, the close operation may use this table itself without deadlock.
  if (removed.close) removed.close(removed.object.get());
  return true;
}

std::size_t HandleTable::size() const {
  std::lock_guard<std::mutex> guard(lock_);
  return entries_.size();
}

}  // namespace orvel
