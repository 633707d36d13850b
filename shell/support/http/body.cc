#include "shell/support/http/body.h"

#include <cstring>
#include <limits>

namespace orvel::http {

bool Body::reserve(std::size_t n) noexcept {
  if (n <= capacity_) return true;
  if (n > static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max())) return false;
  void* grown = std::realloc(data_.get(), n);
  if (grown == nullptr) return false;
  data_.release();
  data_.reset(static_cast<std::uint8_t*>(grown));
  capacity_ = n;
  return true;
}

bool Body::append(const std::uint8_t* bytes, std::size_t n) noexcept {
  if (n == 0) return true;
  if (n > capacity_ - size_) {
    if (n > std::numeric_limits<std::size_t>::max() - size_) return false;
    std::size_t need = size_ + n;
    std::size_t doubled =
        capacity_ > std::numeric_limits<std::size_t>::max() / 2 ? need : capacity_ * 2;
    if (!reserve(doubled > need ? doubled : need) && !reserve(need)) return false;
  }
  std::memcpy(data_.get() + size_, bytes, n);
  size_ += n;
  return true;
}

}  // namespace orvel::http
