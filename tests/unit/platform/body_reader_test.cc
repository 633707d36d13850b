// Reading a request body whole from WebKit's stream: every byte in order, in one buffer of
// exactly the body's size.
#include "shell/platform/gtk/body_reader.h"

#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvel::platform::gtk {
namespace {

std::vector<std::uint8_t> pattern(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint8_t> v(n);
  std::uint32_t x = seed;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return v;
}

// A memory stream over a copy of `data`, as WebKit's body stream reads.
GInputStream* stream_of(const std::vector<std::uint8_t>& data) {
  GBytes* bytes = g_bytes_new(data.data(), data.size());
  GInputStream* s = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  return s;
}

TEST(ReadBodyRest, WholeBodyInOneExactBuffer) {
  constexpr std::size_t kMiB = 1024 * 1024;
  struct Case {
    std::size_t already;  // bytes read before (the first piece)
    std::size_t rest;     // bytes left in the stream
  } cases[] = {
      {0, 0},
      {0, 1},
      {16384, 0},
      {16384, 1},
      {16384, 5000},
      {16384, kMiB},
      {16384, kMiB + 1},
      {16384, kMiB - 1},
      {3, 3 * kMiB},
      {16384, 5 * kMiB + 7},
  };
  for (const Case& c : cases) {
    const auto first = pattern(c.already, 1);
    const auto rest = pattern(c.rest, 2);
    GInputStream* s = stream_of(rest);
    std::vector<std::uint8_t> body = first;
    GError* error = nullptr;
    ASSERT_TRUE(read_body_rest(s, body, &error)) << c.already << "+" << c.rest;
    EXPECT_EQ(error, nullptr);
    g_object_unref(s);

    ASSERT_EQ(body.size(), c.already + c.rest) << c.already << "+" << c.rest;
    EXPECT_TRUE(std::equal(first.begin(), first.end(), body.begin()));
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), body.begin() + c.already));
    // Sized once: no slack left by growing.
    if (c.rest > 0) {
      EXPECT_EQ(body.capacity(), body.size()) << c.already << "+" << c.rest;
    }
  }
}

TEST(ReadBodyRest, KeepsTheFirstPieceWhenTheStreamIsAtItsEnd) {
  std::vector<std::uint8_t> body = pattern(100, 3);
  const std::uint8_t* data = body.data();
  GInputStream* s = stream_of({});
  GError* error = nullptr;
  ASSERT_TRUE(read_body_rest(s, body, &error));
  g_object_unref(s);
  EXPECT_EQ(body, pattern(100, 3));
  EXPECT_EQ(body.data(), data);  // nothing to add: the buffer is left as it was
}

TEST(ReadBodyRest, ReadErrorIsReported) {
  // Reading a folder fails (EISDIR).
  const int fd = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  GInputStream* s = g_unix_input_stream_new(fd, TRUE);
  std::vector<std::uint8_t> body = pattern(10, 4);
  GError* error = nullptr;
  EXPECT_FALSE(read_body_rest(s, body, &error));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->domain, G_IO_ERROR);
  g_error_free(error);
  g_object_unref(s);
}

}  // namespace
}  // namespace orvel::platform::gtk
