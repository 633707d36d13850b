/*
 * Checks a table that hands out numeric handles for shared objects of differing types. An object
 * goes in by add, is borrowed by a typed get and leaves by close, which also runs the object's own
 * close operation where it has one. The table holds one share, so an object lives on while a
 * borrower still has another. The last test does this from several threads at once.
 */
#include "shell/core/handle_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace orvel {
namespace {

// The counters live outside the object, so they can still be read after it is destroyed.
struct Closable {
  Closable(std::atomic<int>* c, std::atomic<int>* d) : closed(c), destroyed(d) {}
  std::atomic<int>* closed;
  std::atomic<int>* destroyed;
  void close() { ++*closed; }
  ~Closable() { ++*destroyed; }
};
struct Other {
  int value = 0;
};

TEST(HandleTable, LookupIsTyped) {
  HandleTable table;
  const Rid a = table.add(std::make_shared<Other>(Other{7}));
  const Rid b = table.add(std::make_shared<std::string>("text"));
  ASSERT_NE(a, b);
  EXPECT_EQ(table.get<Other>(a)->value, 7);
  EXPECT_EQ(*table.get<std::string>(b), "text");
  // A handle of another kind counts as absent, and so does one never given out.
  EXPECT_EQ(table.get<std::string>(a), nullptr);
  EXPECT_EQ(table.get<Other>(b), nullptr);
  // The value after a may be the handle b, so it is stepped past to get one not in use.
  Rid unused = a + 1;
  while (unused == b) ++unused;
  EXPECT_EQ(table.get<Other>(unused), nullptr);
  EXPECT_EQ(table.size(), 2u);
}

TEST(HandleTable, CloseRemovesOnceAndRunsTheCloseOperation) {
  std::atomic<int> closed = 0, destroyed = 0;
  HandleTable table;
  const Rid rid = table.add(std::make_shared<Closable>(&closed, &destroyed));
  EXPECT_TRUE(table.close(rid));
  EXPECT_EQ(closed, 1);
  // The table held the last share, so closing also destroys the object at once.
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(table.close(rid));
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(table.get<Closable>(rid), nullptr);
  EXPECT_EQ(invalid_rid_text(4294967295u), "The resource id 4294967295 is invalid.");
}

TEST(HandleTable, ClosingWhileACommandHoldsAShareFreesTheObjectAfterIt) {
  std::atomic<int> closed = 0, destroyed = 0;
  HandleTable table;
  const Rid rid = table.add(std::make_shared<Closable>(&closed, &destroyed));
  auto held = table.get<Closable>(rid);  // what a running command holds
  EXPECT_TRUE(table.close(rid));
  // The close operation does not wait for the borrower; only the destruction does.
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(table.get<Closable>(rid), nullptr);
  held.reset();
  EXPECT_EQ(destroyed, 1);
}

TEST(HandleTable, ManyThreadsAddAndCloseWithoutLosingOrSharingAHandle) {
  HandleTable table;
  constexpr int kThreads = 8, kEach = 2000;
  std::vector<std::vector<Rid>> kept(kThreads);
  std::atomic<int> wrong = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // The value is unique across threads: thread 3 at step 5 stores 3 * 2000 + 5 = 6005, so a
        // handle shared by two threads would show a foreign number.
        const Rid rid = table.add(std::make_shared<Other>(Other{t * kEach + i}));
        if (table.get<Other>(rid)->value != t * kEach + i) ++wrong;
        if (i % 2 == 0) {
          if (!table.close(rid)) ++wrong;
        } else {
          // Each thread appends to its own list, and the outer vector has its full size
          // beforehand, so no lock is needed.
          kept[t].push_back(rid);
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, 0);
  std::set<Rid> all;
  for (const auto& k : kept) all.insert(k.begin(), k.end());
  // The set merges duplicates, so a handle given out twice would lower the count. Odd steps are
  // kept, 1000 per thread and 8000 in all.
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach / 2));
  EXPECT_EQ(table.size(), all.size());
}

}  // namespace
}  // namespace orvel
