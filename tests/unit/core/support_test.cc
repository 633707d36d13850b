/*
 * Checks the Z85 coder, the launch key written in it, the version parser and the task runtime's
 * worker count and scheduling. The parsers and coders are fed accepted and refused inputs side by
 * side; the scheduling test makes tasks wait on each other through one mutex and condition
 * variable.
 */
#include <gtest/gtest.h>

#include <set>

#include "shell/core/launch_key.h"
#include "shell/support/semver/semver.h"
#include "shell/support/tasks/task_runtime.h"
#include "shell/support/z85/z85.h"

namespace orvel {
namespace {

TEST(Z85, KnownVectorRoundTrips) {
  const std::vector<std::uint8_t> bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(*z85_encode(bytes), "HelloWorld");
  EXPECT_EQ(*z85_decode("HelloWorld"), bytes);
  // Z85 turns 4 bytes into 5 characters, so 3 bytes have no encoding.
  EXPECT_FALSE(z85_encode(std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(
      z85_decode("Hello"
                 "Worl~"));
  EXPECT_FALSE(z85_decode("%%%%%"));  // 85^5 - 1 > 2^32 - 1
}

TEST(LaunchKey, TwentyZ85CharactersFreshEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    auto key = LaunchKey::generate();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->text().size(), 20u);
    // 20 characters are 4 groups of 5, which decode to 4 * 4 = 16 bytes.
    EXPECT_EQ(z85_decode(key->text())->size(), 16u);
    EXPECT_TRUE(key->matches(key->text()));
    std::string other = key->text();
    // The replacement differs whatever the character was, so the two texts differ in the last
    // place alone; a comparison that stops early would miss it.
    other[19] = other[19] == '0' ? '1' : '0';
    EXPECT_FALSE(key->matches(other));
    EXPECT_FALSE(key->matches(key->text() + "x"));
    EXPECT_FALSE(key->matches(""));
    seen.insert(key->text());
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(SemVer, ParsesAndPrints) {
  auto v = SemVer::parse("1.0.0");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->minor, 0u);
  EXPECT_EQ(v->patch, 0u);
  EXPECT_TRUE(v->pre.empty());
  EXPECT_TRUE(v->build.empty());
  EXPECT_EQ(v->to_string(), "1.0.0");
  EXPECT_EQ(SemVer::parse("1.2.3-beta.1+b7")->to_string(), "1.2.3-beta.1+b7");
  // Leading zeros are refused in the numbers and in a numeric pre-release part, as is a
  // pre-release left empty after its dash.
  for (const char* bad : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.0.x", "1.0.0-", "1.0.0-01"})
    EXPECT_FALSE(SemVer::parse(bad)) << bad;
}

TEST(TaskRuntime, WorkerCountFromEnvironment) {
  EXPECT_EQ(*worker_count_from(nullptr, 8), 8u);
  EXPECT_EQ(*worker_count_from("3", 8), 3u);
  // The whole text must be a number: the trailing space in "3 " is refused, and 99999999999 is
  // beyond 32 bits.
  for (const char* bad : {"0", "", "-1", "two", "3 ", "99999999999"})
    EXPECT_FALSE(worker_count_from(bad, 8)) << bad;
}

TEST(TaskRuntime, BlockingWorkDoesNotStarveWorkers) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false, quick_done = false;
  int blocked = 0;
  // Declared after what its tasks use, so that its end (which waits for them) comes first.
  TaskRuntime rt(1);
  // Four blocked tasks against one worker: if they ran on it, the quick task below would not get
  // its turn.
  for (int i = 0; i < 4; ++i)
    rt.spawn_blocking([&] {
      std::unique_lock<std::mutex> g(m);
      ++blocked;
      cv.notify_all();
      // Waiting gives up m, which lets the other tasks in to count themselves.
      cv.wait(g, [&] { return release; });
    });
  rt.spawn([&] {
    std::lock_guard<std::mutex> g(m);
    quick_done = true;
    cv.notify_all();
  });
  std::unique_lock<std::mutex> g(m);
  EXPECT_TRUE(cv.wait_for(g, std::chrono::seconds(10), [&] { return quick_done && blocked == 4; }));
  // g was declared after rt, so it lets go of m before rt's end waits for the blocked tasks, which
  // need m to wake.
  release = true;
  cv.notify_all();
}

}  // namespace
}  // namespace orvel
