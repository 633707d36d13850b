/*
 * Keeps a byte count and a map of parked bodies, the count atomic and the map under a lock. A
 * sender reserves before it parks; park adds nothing to the count, and take, drop_view or a
 * replacement gives the bytes back.
 */
#include "shell/events/pending_channel_data.h"

namespace orvel {

std::size_t body_size(const ChannelBody& body) {
  if (const auto* json = std::get_if<JsonText>(&body)) return json->text.size();
  return std::get<Bytes>(body).size();
}

bool PendingChannelData::reserve(std::size_t bytes) {
  std::size_t now = reserved_.load();
  do {
    // The first test keeps limit_ - bytes from wrapping. With a limit of 100 and 70 counted, 30
    // more fits exactly and 31 is refused. A failed exchange reloads now, so the test runs again.
    if (bytes > limit_ || now > limit_ - bytes) return false;
  } while (!reserved_.compare_exchange_weak(now, now + bytes));
  return true;
}

// Must match an earlier reserve, or the unsigned count wraps and later sends are refused.
void PendingChannelData::release(std::size_t bytes) { reserved_.fetch_sub(bytes); }

std::uint32_t PendingChannelData::park(WebViewId view, ChannelBody body) {
  const std::uint32_t id = ids_.next();
  std::optional<Entry> replaced;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Ids wrap, so an old entry may still hold this one; its bytes are released after the lock.
    auto [it, inserted] = entries_.try_emplace(id);
    if (!inserted) replaced = std::move(it->second);
    it->second = Entry{view, std::move(body)};
  }
  if (replaced) release(body_size(replaced->body));
  return id;
}

std::optional<ChannelBody> PendingChannelData::take(std::uint32_t id, WebViewId view) {
  std::optional<ChannelBody> body;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = entries_.find(id);
    // A request from another web view leaves the entry parked for its owner.
    if (it == entries_.end() || it->second.view != view) return std::nullopt;
    body = std::move(it->second.body);
    entries_.erase(it);
  }
  release(body_size(*body));
  return body;
}

void PendingChannelData::drop_view(WebViewId view) {
  std::size_t freed = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->second.view != view) {
        ++it;
        continue;
      }
      freed += body_size(it->second.body);
      it = entries_.erase(it);
    }
  }
  release(freed);
}

std::size_t PendingChannelData::size() const {
  std::lock_guard<std::mutex> guard(lock_);
  return entries_.size();
}

PendingChannelData& pending_channel_data() {
  // Never destroyed: tasks still running while the process ends (after main has returned) may
  // send, and so reserve and release, until the very end.
  static PendingChannelData* const store = new PendingChannelData;
  return *store;
}

}  // namespace orvel
