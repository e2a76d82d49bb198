/*
 * Checks the order in which NSRunLoop runs its work: plain and delayed posts, a repeating timer, a
 * loop run inside a task, and posts from eight threads. The queue and clock are reached through
 * static calls, so the first test measures time from its own start reading instead of assuming
 * zero.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "platform/foundation/NSRunLoop.h"

TEST(RunLoopTest, DelayedTasksAndTimersFollowTheVirtualClock) {
  std::vector<std::string> order;
  const uint64_t start = NSRunLoop::nowMs();
  NSRunLoop::postAfter(300, [&] { order.push_back("after300"); });
  auto timer = NSTimer::scheduledTimer(100, true, [&](NSTimer& t) {
    order.push_back("tick" + std::to_string(NSRunLoop::nowMs() - start));
    // The first tick at or past 300 ends the timer, so advancing by 1000 yields no tick400.
    if (NSRunLoop::nowMs() - start >= 300) t.invalidate();
  });
  NSRunLoop::post([&] { order.push_back("now"); });
  NSRunLoop::runUntilIdle();
  // Draining to idle does not move the clock, so work due at 100 or 300 is still waiting.
  EXPECT_EQ(order, (std::vector<std::string>{"now"}));
  NSRunLoop::advance(1000);
  EXPECT_EQ(order, (std::vector<std::string>{"now", "tick100", "tick200", "after300", "tick300"}));
  EXPECT_FALSE(timer->isValid());
}

TEST(RunLoopTest, NestedLoopsKeepDrainingTheQueue) {
  std::vector<int> order;
  bool modalDone = false;
  NSRunLoop::post([&] {
    order.push_back(1);
    // A modal loop inside a task: later posts still run, then it returns.
    NSRunLoop::post([&] { order.push_back(2); });
    NSRunLoop::post([&] { modalDone = true; });
    EXPECT_TRUE(NSRunLoop::runUntil([&] { return modalDone; }, 5000));
    order.push_back(3);
  });
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(RunLoopThreads, PostsFromManyThreadsAreAllRunInEachThreadsOrder) {
  // Eight threads post while the main queue runs; four of them wait for each task.
  constexpr int kPosters = 4, kWaiters = 4, kEach = 500;
  std::map<int, std::vector<int>> seen;  // main thread only
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kPosters + kWaiters; ++t)
    threads.emplace_back([t, &seen, &finished] {
      for (int i = 0; i < kEach; ++i) {
        auto task = [t, i, &seen] { seen[t].push_back(i); };
        if (t < kPosters)
          NSRunLoop::post(task);
        else
          NSRunLoop::postAndWait(task);
      }
      finished.fetch_add(1);
    });
  // The main thread has to pump the queue before it joins: a thread inside postAndWait cannot
  // finish until its task has run here.
  const bool allRan = NSRunLoop::runUntil(
      [&] {
        size_t total = 0;
        for (const auto& [t, list] : seen) total += list.size();
        return total == size_t(kPosters + kWaiters) * kEach;
      },
      60000);
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(finished.load(), kPosters + kWaiters);
  // Asserted after the joins, because a fatal assertion returns at once and destroying a joinable
  // std::thread terminates the process.
  ASSERT_TRUE(allRan);
  for (const auto& [t, list] : seen) {
    ASSERT_EQ(list.size(), size_t(kEach)) << "thread " << t;
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(list[size_t(i)], i) << "thread " << t;
  }
}
