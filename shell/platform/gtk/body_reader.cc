#include "shell/platform/gtk/body_reader.h"

#include <sys/mman.h>

#include <cstddef>
#include <utility>

namespace orvel::platform::gtk {
namespace {

constexpr std::size_t kBlock = 1024 * 1024;

// One block of anonymous memory, its own mapping, so that releasing it gives the pages back to
// the system at once (a heap block freed below live ones would stay resident).
class Block {
 public:
  // data() is null when the system had no memory to give.
  Block() {
    void* p = mmap(nullptr, kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) data_ = static_cast<std::uint8_t*>(p);
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  Block(Block&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  Block& operator=(Block&&) = delete;
  ~Block() {
    if (data_ != nullptr) munmap(data_, kBlock);
  }

  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  void set_size(std::size_t n) { size_ = n; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

bool read_body_rest(GInputStream* stream, std::vector<std::uint8_t>& body, GError** error) {
  std::vector<Block> blocks;
  std::size_t total = body.size();
  for (;;) {
    Block block;
    if (block.data() == nullptr) {
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_NO_SPACE,
                          "not enough memory to read the request body");
      return false;
    }
    gsize count = 0;
    if (!g_input_stream_read_all(stream, block.data(), kBlock, &count, nullptr, error)) {
      return false;
    }
    if (count == 0) break;
    block.set_size(count);
    total += count;
    blocks.push_back(std::move(block));
    if (count < kBlock) break;  // the end
  }
  if (blocks.empty()) return true;

  // The final buffer is reserved, not filled: its pages become resident only as the blocks
  // are copied in, while each copied block is unmapped.
  std::vector<std::uint8_t> whole;
  whole.reserve(total);
  whole.insert(whole.end(), body.begin(), body.end());
  std::vector<std::uint8_t>().swap(body);
  for (Block& block : blocks) {
    whole.insert(whole.end(), block.data(), block.data() + block.size());
    Block done(std::move(block));
  }
  body = std::move(whole);
  return true;
}

}  // namespace orvel::platform::gtk
