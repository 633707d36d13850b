// The counters handed to the page (listener ids, channel message indexes, channel data ids):
// unsigned 32-bit, starting where told (0 by default), one more per use, wrapping after
// 4,294,967,295. Any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace orvel {

class IdCounter {
 public:
  explicit IdCounter(std::uint32_t first = 0) : next_(first) {}
  // The next id; unsigned arithmetic wraps it to 0 after the largest.
  std::uint32_t next() { return next_.fetch_add(1, std::memory_order_relaxed); }
  // The id the next call would give: how many were handed out, modulo 2^32, from 0.
  std::uint32_t peek() const { return next_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::uint32_t> next_;
};

}  // namespace orvel
