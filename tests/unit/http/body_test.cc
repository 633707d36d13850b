#include "shell/support/http/body.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvel::http {
namespace {

TEST(Body, ReservesOnceAndAppendsWithoutMovingWhenItFits) {
  Body b;
  ASSERT_TRUE(b.reserve(1000));
  const std::uint8_t* block = b.data();
  std::uint8_t piece[100];
  for (int i = 0; i < 100; ++i) piece[i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(b.append(piece, sizeof piece));
  EXPECT_EQ(b.data(), block);
  EXPECT_EQ(b.size(), 1000u);
  EXPECT_EQ(b.data()[999], 99);
  ASSERT_TRUE(b.append(piece, 1));  // grows past the reserve
  EXPECT_EQ(b.size(), 1001u);
  EXPECT_GE(b.capacity(), 2000u);
  EXPECT_EQ(b.bytes().back(), 0);
}

TEST(Body, MemoryThatCannotBeHadIsFalseNotAnAbort) {
  Body b;
  EXPECT_FALSE(b.reserve(std::numeric_limits<std::size_t>::max()));
  EXPECT_FALSE(b.reserve(std::size_t{1} << 62));
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(b.data(), nullptr);
}

}  // namespace
}  // namespace orvel::http
