#include "shell/core/fatal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

namespace orvel {
namespace {

TEST(Fatal, PanicNamesThreadLocationAndMessage) {
  EXPECT_EXIT(
      {
        set_thread_name("main");
        panic("error while running orvel application: Boom");
      },
      testing::ExitedWithCode(101),
      "^thread 'main' panicked at .*fatal_test.cc:[0-9]+:[0-9]+:\nerror while running orvel "
      "application: Boom\n$");
}

TEST(Fatal, ExhaustedMemoryIsReportedWithItsSize) {
  const std::size_t huge = std::size_t{1} << 60;
  EXPECT_DEATH((void)::operator new(huge),
               "^memory allocation of 1152921504606846976 bytes failed\n$");
}

TEST(Fatal, AScopeThatHandlesFailureGetsBadAlloc) {
  const std::size_t huge = std::size_t{1} << 60;
  bool caught = false;
  {
    AllocationFailureAllowed allowed;
    try {
      std::vector<std::uint8_t> v;
      v.reserve(huge);
    } catch (const std::bad_alloc&) {
      caught = true;
    }
  }
  EXPECT_TRUE(caught);
  void* p = ::operator new(huge, std::nothrow);
  EXPECT_EQ(p, nullptr);
}

}  // namespace
}  // namespace orvel
