/*
 * Holds a response body in one growing block and can page its memory in ahead of the writer. Small
 * blocks come from malloc; a reserve of 1 MiB or more moves the data to an anonymous mapping, and
 * mapped_ decides how the block is grown and freed. Prefault borrows that mapping for a helper
 * thread, paced by advance() and ended by join(). Reserve first, then start Prefault and fill;
 * join before the block grows or goes.
 */
#include "shell/support/http/body.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace orvel::http {
namespace {

// Blocks from this size on are mapped; their capacity is a whole number of huge pages.
constexpr std::size_t kMapFrom = std::size_t{1} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Blocks from this size on are faulted in ahead of the writer, in steps, at most a window
// beyond the bytes received.
constexpr std::size_t kPrefaultFrom = std::size_t{8} << 20;
constexpr std::size_t kPrefaultStep = std::size_t{4} << 20;
constexpr std::size_t kPrefaultAhead = std::size_t{32} << 20;

void* map_block(std::size_t bytes) noexcept {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  madvise(p, bytes, MADV_HUGEPAGE);  // fewer faults when filling; a hint only
  return p;
}

}  // namespace

// The source is left empty with no block, so its destructor frees nothing and it can be filled
// again.
Body::Body(Body&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

Body& Body::operator=(Body&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

Body::~Body() { release(); }

void Body::release() noexcept {
  if (data_ == nullptr) return;
  if (mapped_)
    munmap(data_, capacity_);
  else
    std::free(data_);
  data_ = nullptr;
  size_ = capacity_ = 0;
  mapped_ = false;
}

bool Body::reserve(std::size_t n) noexcept {
  if (n <= capacity_) return true;
  // Leaves room for the rounding up below, which could otherwise overflow.
  if (n > static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) - kHugePage) {
    return false;
  }
  if (n < kMapFrom) {
    // A mapped block never gets here: its capacity is at least 2 MiB, so a larger n is beyond
    // kMapFrom. If realloc fails, the old block and its bytes stay valid.
    void* grown = std::realloc(data_, n);
    if (grown == nullptr) return false;
    data_ = static_cast<std::uint8_t*>(grown);
    capacity_ = n;
    return true;
  }
  // Rounds up to whole huge pages: 3 MiB becomes 4 MiB.
  std::size_t bytes = (n + kHugePage - 1) / kHugePage * kHugePage;
  void* block = nullptr;
  if (mapped_) {
    block = mremap(data_, capacity_, bytes, MREMAP_MAYMOVE);  // moves pages, copies nothing
    if (block == MAP_FAILED) return false;
  } else {
    // The new block is obtained before the old one is freed, so a failure leaves the body
    // unchanged.
    block = map_block(bytes);
    if (block == nullptr) return false;
    if (size_ != 0) std::memcpy(block, data_, size_);
    std::free(data_);
  }
  data_ = static_cast<std::uint8_t*>(block);
  capacity_ = bytes;
  mapped_ = true;
  return true;
}

bool Body::append(const std::uint8_t* bytes, std::size_t n) noexcept {
  if (n == 0) return true;
  if (n > capacity_ - size_) {
    if (n > std::numeric_limits<std::size_t>::max() / 4 - size_) return false;
    std::size_t need = size_ + n;
    // When doubling fails, the exact need is tried: a full 600-byte block given 100 more asks for
    // 1200, then 700.
    if (!reserve(need > capacity_ * 2 ? need : capacity_ * 2) && !reserve(need)) return false;
  }
  std::memcpy(data_ + size_, bytes, n);
  size_ += n;
  return true;
}

Prefault::Prefault(const Body& body) noexcept {
#ifdef MADV_POPULATE_WRITE
  if (!body.mapped_ || body.capacity_ < kPrefaultFrom) return;
  start_ = body.data_;
  size_ = body.capacity_;
  // Set before the thread starts, since run() reads it. If the thread cannot be created, running_
  // stays false and advance() and join() do nothing.
  filled_.store(body.size_, std::memory_order_relaxed);
  running_ = pthread_create(&thread_, nullptr, &Prefault::run, this) == 0;
#else
  (void)body;
#endif
}

void* Prefault::run(void* self) noexcept {
#ifdef MADV_POPULATE_WRITE
  auto* p = static_cast<Prefault*>(self);
  std::size_t done = 0;
  while (done < p->size_ && !p->stop_.load(std::memory_order_acquire)) {
    std::size_t filled = p->filled_.load(std::memory_order_acquire);
    if (done >= filled + kPrefaultAhead) {
      // Sleeps only while the count still equals the value just read, so an advance() in between
      // is not lost.
      p->filled_.wait(filled, std::memory_order_acquire);
      continue;
    }
    std::size_t step = std::min(kPrefaultStep, p->size_ - done);
    if (madvise(p->start_ + done, step, MADV_POPULATE_WRITE) != 0) break;  // only a head start
    done += step;
  }
#else
  (void)self;
#endif
  return nullptr;
}

void Prefault::advance(std::size_t filled) noexcept {
  if (!running_) return;
  filled_.store(filled, std::memory_order_release);
  filled_.notify_one();
}

void Prefault::join() noexcept {
  if (!running_) return;
  stop_.store(true, std::memory_order_release);
  // Comes after the stop flag, so a helper woken by the changed count sees the flag on its next
  // turn.
  filled_.fetch_add(1, std::memory_order_release);  // wakes a helper waiting for progress
  filled_.notify_one();
  pthread_join(thread_, nullptr);
  running_ = false;
}

}  // namespace orvel::http
