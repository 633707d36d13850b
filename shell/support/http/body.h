// A whole response body in one contiguous block. Large blocks are mapped straight from the
// system (huge pages where it offers them, grown in place or remapped without copying), small
// ones come from malloc; memory that cannot be had is a value the caller reports instead of
// the end of the process.
#pragma once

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
  void release() noexcept;

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool mapped_ = false;  // from mmap rather than malloc
};

}  // namespace orvel::http
