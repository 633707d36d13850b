/*
 * Checks how the process reports a fatal error or exhausted memory. The failing statement runs in
 * a death-test child, so its exit code and its whole error text can be matched while the parent
 * goes on. The remaining checks stay in the parent: the location a call site reports, and the
 * scope that turns a failed allocation back into an exception.
 */
#include "shell/core/fatal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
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

// The report names the line of the call, also when the location comes through a default argument.
// The call stands outside the death-test macro, whose expansion g++ gives a single line.
TEST(Fatal, PanicNamesTheLineOfItsCall) {
  const auto stop = [] {
    set_thread_name("main");
    panic("stop");
  };
  // The panic stands two lines above this one, hence the minus 2; a line added in between would
  // break the match.
  const std::string line = std::to_string(__LINE__ - 2);
  EXPECT_EXIT(stop(), testing::ExitedWithCode(101),
              "^thread 'main' panicked at .*fatal_test.cc:" + line + ":[0-9]+:\nstop\n$");
}

TEST(Fatal, ACallSiteIsTheCallersLine) {
  const unsigned line = __LINE__ + 1;
  const SourceLocation here = SourceLocation::current();
  EXPECT_EQ(here.line(), line);
  EXPECT_GT(here.column(), 0u);
  EXPECT_NE(std::string(here.file_name()).find("fatal_test.cc"), std::string::npos);
}

TEST(Fatal, ExhaustedMemoryIsReportedWithItsSize) {
  // 2^60 is the 1152921504606846976 of the expected text, more than an address space can hold.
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
      // 2^60 is below the vector's max_size, so this reaches the allocator and does not stop at
      // std::length_error.
      v.reserve(huge);
    } catch (const std::bad_alloc&) {
      caught = true;
    }
  }
  EXPECT_TRUE(caught);
  // The scope has ended by now: the nothrow form must return null without its help.
  void* p = ::operator new(huge, std::nothrow);
  EXPECT_EQ(p, nullptr);
}

}  // namespace
}  // namespace orvel
