// A whole response body in one contiguous block. The block comes from malloc rather than
// operator new, so that memory that cannot be had is a value the caller reports instead of
// the end of the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace orvel::http {

class Body {
 public:
  Body() = default;
  Body(Body&&) noexcept = default;
  Body& operator=(Body&&) noexcept = default;

  // Makes room for at least `n` bytes in all; false when the memory cannot be had.
  bool reserve(std::size_t n) noexcept;
  // Appends, growing the block (doubling) when needed; false when it cannot grow.
  bool append(const std::uint8_t* bytes, std::size_t n) noexcept;

  const std::uint8_t* data() const noexcept { return data_.get(); }
  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }
  std::span<const std::uint8_t> bytes() const noexcept { return {data_.get(), size_}; }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const noexcept { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, Free> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace orvel::http
