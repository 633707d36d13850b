// A whole response body in one contiguous block. Large blocks are mapped straight from the
// system (huge pages where it offers them, grown in place or remapped without copying), small
// ones come from malloc; memory that cannot be had is a value the caller reports instead of
// the end of the process.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace orvel::http {

class Body {
 public:
  Body() = default;
  Body(Body&& other) noexcept;
  Body& operator=(Body&& other) noexcept;
  ~Body();

  // Makes room for at least `n` bytes in all; false when the memory cannot be had.
  bool reserve(std::size_t n) noexcept;
  // Appends, growing the block (doubling) when needed; false when it cannot grow.
  bool append(const std::uint8_t* bytes, std::size_t n) noexcept;

  const std::uint8_t* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }
  std::span<const std::uint8_t> bytes() const noexcept { return {data_, size_}; }

 private:
  friend class Prefault;
  void release() noexcept;

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool mapped_ = false;  // from mmap rather than malloc
};

// Faults a body's reserved block in on a helper thread while the caller fills it, so that the
// kernel clears those pages beside the network receive rather than in its path. The helper
// keeps at most a window ahead of the bytes received, so an announced length that never
// arrives does not commit memory. The block must not be moved (grown) until join(). Does
// nothing for small blocks or where the system cannot.
class Prefault {
 public:
  explicit Prefault(const Body& body) noexcept;
  ~Prefault() { join(); }
  Prefault(const Prefault&) = delete;
  Prefault& operator=(const Prefault&) = delete;

  // The writer's progress: bytes filled so far.
  void advance(std::size_t filled) noexcept;
  void join() noexcept;

 private:
  static void* run(void* self) noexcept;

  std::uint8_t* start_ = nullptr;
  std::size_t size_ = 0;
  std::atomic<std::size_t> filled_{0};
  std::atomic<bool> stop_{false};
  pthread_t thread_{};
  bool running_ = false;
};

}  // namespace orvel::http
