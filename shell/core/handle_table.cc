#include "shell/core/handle_table.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "shell/core/fatal.h"

namespace orvel {

std::string invalid_rid_text(Rid rid) {
  return "The resource id " + std::to_string(rid) + " is invalid.";
}

Rid random_rid() {
  unsigned char bytes[sizeof(Rid)];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      panic(std::string("failed to get random bytes: ") + std::strerror(err) + " (os error " +
            std::to_string(err) + ")");
    }
    got += static_cast<std::size_t>(n);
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
  if (removed.close) removed.close(removed.object.get());
  return true;
}

std::size_t HandleTable::size() const {
  std::lock_guard<std::mutex> guard(lock_);
  return entries_.size();
}

}  // namespace orvel
