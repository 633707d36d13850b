// The table through which commands hand native objects to the page: a random 32-bit handle
// (the `rid` the page sees) for each shared object. One table per web view, one per window and
// one for the application (Shell::webview_handles, window_handles, app_handles).
//
// Any thread. The table's own lock is held for one lookup, insertion or removal only, never
// while an object's close operation runs or while anything is awaited. The table holds one
// share of each object and a command that looked an object up holds its own, so closing a
// handle during a command frees the object only once that command lets go of it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <utility>

namespace orvel {

using Rid = std::uint32_t;

// "The resource id {rid} is invalid.": a handle that is absent, closed or of another kind.
std::string invalid_rid_text(Rid rid);

// Four bytes from the system's entropy source; a failure is fatal ("failed to get random
// bytes: " and the system's error).
Rid random_rid();

class HandleTable {
 public:
  // Inserts the object under a fresh random handle (drawn again while it is taken). When T has
  // a close() member, closing the handle runs it.
  template <class T>
  Rid add(std::shared_ptr<T> object) {
    Entry e{std::type_index(typeid(T)), std::shared_ptr<void>(object), nullptr};
    if constexpr (requires(T & t) { t.close(); })
      e.close = [](void* p) { static_cast<T*>(p)->close(); };
    return insert(std::move(e));
  }

  // The object under rid when it is a T; nullptr when absent or of another kind.
  template <class T>
  std::shared_ptr<T> get(Rid rid) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = entries_.find(rid);
    if (it == entries_.end() || it->second.type != std::type_index(typeid(T))) return nullptr;
    return std::static_pointer_cast<T>(it->second.object);
  }

  // Removes the handle, then runs the object's close operation outside the lock; false when
  // the table holds no such handle.
  bool close(Rid rid);

  std::size_t size() const;

 private:
  struct Entry {
    std::type_index type;
    std::shared_ptr<void> object;
    void (*close)(void*);
  };
  Rid insert(Entry entry);

  mutable std::mutex lock_;
  std::map<Rid, Entry> entries_;
};

}  // namespace orvel
