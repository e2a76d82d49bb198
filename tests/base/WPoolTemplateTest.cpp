/*
 * Drives the pool through the round trip of a buffer: taken from the free list, filled, put on the
 * data queue, taken from there and put back on the free list. A get returns null when its time-out
 * ends with nothing there or once the pool is stopped, so tests that stop the pool clear the flag
 * before they drain it. Single-threaded tests fix the order, the limits and the null cases; the
 * threaded ones check waiting, stopping and that no buffer gets lost. Several tests end by
 * draining the free list without putting anything back, so the count is the number of buffers that
 * had returned.
 */
#include "base/WPoolTemplate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "base/WFlexBuffer.h"
#include "platform/clock.h"

namespace {

using Pool = WBASELIB::WPoolTemplate<WBASELIB::WFlexBuffer>;
using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start) {
  // The cast drops the fraction, so a wait of 99.9 ms reads as 99.
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST(WPoolTemplate, HandsOutItsBuffersThenTimesOutAndTakesThemBack) {
  Pool pool(2, 0);
  WBASELIB::WFlexBuffer* a = pool.GetFreeBuffer(0);
  WBASELIB::WFlexBuffer* b = pool.GetFreeBuffer(0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->GetBufferSize(), 0u) << "length 0 gives no storage";
  const auto start = Clock::now();
  EXPECT_EQ(pool.GetFreeBuffer(100), nullptr);
  // The bound sits 5 ms under the time-out to absorb the rounding in MsSince.
  EXPECT_GE(MsSince(start), 95);

  pool.PutFreeBuffer(nullptr);  // ignored
  EXPECT_EQ(pool.GetFreeBuffer(0), nullptr);
  pool.PutFreeBuffer(b);
  // The test still holds a, so b is the one buffer that can come back here.
  EXPECT_EQ(pool.GetFreeBuffer(0), b);

  Pool sized(1, 1200);
  EXPECT_EQ(sized.GetFreeBuffer(0)->GetBufferSize(), 1200u);
}

// "Without waiting" takes what is there or nothing: with the clock stopped, a wait for
// the next millisecond would never end.
TEST(WPoolTemplate, AZeroTimeOutReturnsAtOnceAndCountsTheQueue) {
  Pool pool(1, 8);
  WBASELIB::WFlexBuffer* only = pool.GetFreeBuffer(0);
  ASSERT_NE(only, nullptr);
  platform::FreezeClockForTest();
  // The get runs on its own thread so that the test can give up on it after five seconds.
  auto empty = std::async(std::launch::async, [&pool] { return pool.GetFreeBuffer(0); });
  const bool returned = empty.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  // The clock must run again before the assertion: a failed ASSERT leaves the test, and the
  // future's destructor then blocks until the get has ended, which a stopped clock could prevent
  // for good.
  platform::ResetClockForTest();
  ASSERT_TRUE(returned) << "GetFreeBuffer(0) waited for the clock";
  EXPECT_EQ(empty.get(), nullptr);
  EXPECT_EQ(pool.GetDataCount(), 0u);
  pool.PutDataBuffer(only);
  EXPECT_EQ(pool.GetDataCount(), 1u);
  EXPECT_EQ(pool.GetDataBuffer(0), only);
  EXPECT_EQ(pool.GetDataCount(), 0u);
}

TEST(WPoolTemplate, QueuesInOrderAndPeekLeavesTheHead) {
  Pool pool(3, 8);
  std::vector<WBASELIB::WFlexBuffer*> taken;
  for (int i = 0; i < 3; ++i) {
    taken.push_back(pool.GetFreeBuffer(0));
    taken.back()->SetData(&i, sizeof i);
  }
  // The test holds all three buffers at this point, so they are in neither list.
  EXPECT_EQ(pool.PeekDataBuffer(), nullptr);
  for (WBASELIB::WFlexBuffer* buffer : taken) pool.PutDataBuffer(buffer);
  // Peeking twice shows that the first peek did not remove the head.
  EXPECT_EQ(pool.PeekDataBuffer(), taken[0]);
  EXPECT_EQ(pool.PeekDataBuffer(), taken[0]);
  for (WBASELIB::WFlexBuffer* expected : taken) {
    WBASELIB::WFlexBuffer* got = pool.GetDataBuffer(0);
    EXPECT_EQ(got, expected);
    pool.PutFreeBuffer(got);
  }
  EXPECT_EQ(pool.GetDataBuffer(0), nullptr);
  EXPECT_EQ(pool.PeekDataBuffer(), nullptr);
}

TEST(WPoolTemplate, FlushMovesQueuedBuffersFromEitherEnd) {
  struct Case {
    // The most buffers to move; zero or a negative number sets no limit.
    int n;
    bool fromTail;
    // With the stop flag set, the unlimited flush of the last case moves one buffer instead of
    // three and leaves 1 and 2.
    bool stop;
    std::vector<int> left;  // indexes still queued, oldest first
  };
  const Case cases[] = {
      {1, true, false, {0, 1}},   // the newest goes back
      {1, false, false, {1, 2}},  // the oldest goes back
      {0, false, false, {}},      // no limit
      {-3, true, false, {}},
      {0, false, true, {1, 2}},  // stop set: one at most
  };
  for (const Case& c : cases) {
    Pool pool(3, 0);
    WBASELIB::WFlexBuffer* queued[3];
    for (auto& buffer : queued) {
      buffer = pool.GetFreeBuffer(0);
      pool.PutDataBuffer(buffer);
    }
    pool.SetStop(c.stop);
    const int moved = pool.FlushDataBuffers(c.n, c.fromTail);
    // Three were queued, so what was moved is three less what is left: {0, 1} left means one
    // moved.
    EXPECT_EQ(moved, int(3 - c.left.size())) << c.n;
    // Gets return null while the pool is stopped, so the flag is cleared before the rest is read.
    pool.SetStop(false);
    for (int index : c.left) EXPECT_EQ(pool.GetDataBuffer(0), queued[index]) << c.n;
    EXPECT_EQ(pool.GetDataBuffer(0), nullptr) << c.n;
    // Buffers read from the queue above are not put back, so the free list holds just the flushed
    // ones.
    int free = 0;
    while (pool.GetFreeBuffer(0)) ++free;
    EXPECT_EQ(free, moved) << c.n;
  }
}

TEST(WPoolTemplate, StopEndsAWaitForeverWithinASlice) {
  Pool pool(1, 0);
  std::atomic<bool> returned{false};
  // A non-null start value, never dereferenced, so that a null at the end must have come from the
  // get.
  WBASELIB::WFlexBuffer* got = reinterpret_cast<WBASELIB::WFlexBuffer*>(1);
  std::thread waiter([&] {
    got = pool.GetDataBuffer(Pool::kWaitForever);
    returned.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned.load());
  pool.SetStop(true);
  const auto start = Clock::now();
  waiter.join();
  EXPECT_LT(MsSince(start), 1000);
  // Reading the plain pointer is fine here because the join orders it after the waiter's write.
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(pool.GetFreeBuffer(0), nullptr) << "every wait returns null once stopped";
}

TEST(WPoolTemplate, TwoThreadsMoveBuffersWithoutLosingOne) {
  constexpr uint32_t kItems = 100000;
  Pool pool(8, sizeof(uint32_t));
  std::thread producer([&] {
    for (uint32_t i = 0; i < kItems; ++i) {
      // Eight buffers carry 100000 items, so the producer depends on the consumer giving buffers
      // back.
      WBASELIB::WFlexBuffer* buffer = pool.GetFreeBuffer(Pool::kWaitForever);
      ASSERT_NE(buffer, nullptr);
      buffer->SetData(&i, sizeof i);
      pool.PutDataBuffer(buffer);
    }
  });
  uint32_t expected = 0;
  while (expected < kItems) {
    WBASELIB::WFlexBuffer* buffer = pool.GetDataBuffer(5000);
    ASSERT_NE(buffer, nullptr) << "stalled at " << expected;
    uint32_t value = 0;
    std::memcpy(&value, buffer->GetBuffer(), sizeof value);
    // With one producer and one consumer the values must come as 0, 1, 2 and so on, without a gap.
    ASSERT_EQ(value, expected);
    ++expected;
    pool.PutFreeBuffer(buffer);
  }
  producer.join();
  int free = 0;
  while (pool.GetFreeBuffer(0)) ++free;
  EXPECT_EQ(free, 8);
}


TEST(WPoolTemplate, ThirtyTwoBuffersThenNoneUntilOneComesBack) {
  Pool pool(32, 0);
  std::set<WBASELIB::WFlexBuffer*> taken;
  for (int i = 0; i < 32; ++i) taken.insert(pool.GetFreeBuffer(0));
  EXPECT_EQ(taken.size(), 32u);
  // 31 buffers and one null would also make a set of 32, hence the separate check.
  EXPECT_EQ(taken.count(nullptr), 0u);
  EXPECT_EQ(pool.GetFreeBuffer(0), nullptr);
  EXPECT_EQ(pool.GetFreeBuffer(0), nullptr);
  WBASELIB::WFlexBuffer* back = *taken.rbegin();
  pool.PutDataBuffer(back);
  EXPECT_EQ(pool.GetFreeBuffer(0), nullptr) << "a queued buffer is not free";
  pool.PutFreeBuffer(pool.GetDataBuffer(0));
  EXPECT_EQ(pool.GetFreeBuffer(0), back);
}

TEST(WPoolTemplate, NullPutsReleaseNothing) {
  Pool pool(1, 0);
  WBASELIB::WFlexBuffer* only = pool.GetFreeBuffer(0);
  ASSERT_NE(only, nullptr);
  pool.PutDataBuffer(nullptr);
  pool.PutFreeBuffer(nullptr);
  EXPECT_EQ(pool.GetDataBuffer(0), nullptr);
  EXPECT_EQ(pool.GetFreeBuffer(0), nullptr);
  pool.PutDataBuffer(only);
  // A null that had been queued earlier would come out here ahead of the real buffer.
  EXPECT_EQ(pool.GetDataBuffer(0), only);
  EXPECT_EQ(pool.GetDataBuffer(0), nullptr);
}

TEST(WPoolTemplate, WaitersForeverReturnWithinASliceOfStop) {
  Pool pool(1, 0);
  ASSERT_NE(pool.GetFreeBuffer(0), nullptr);  // both lists empty now
  std::atomic<long> stoppedAtMs{-1};
  std::atomic<long> slowestMs{0};
  const auto origin = Clock::now();
  auto wait = [&](bool data) {
    WBASELIB::WFlexBuffer* got = data ? pool.GetDataBuffer(Pool::kWaitForever) : pool.GetFreeBuffer(Pool::kWaitForever);
    EXPECT_EQ(got, nullptr);
    const long late = MsSince(origin) - stoppedAtMs.load();
    long seen = slowestMs.load();
    // Keeps the larger of the two delays: a failed exchange reloads seen, so with 40 already
    // stored, a waiter that was 12 ms late leaves the loop without writing.
    while (late > seen && !slowestMs.compare_exchange_weak(seen, late)) {
    }
  };
  std::thread dataWaiter(wait, true);
  std::thread freeWaiter(wait, false);
  // Let both go through a few slices before the stop.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  // Stored before the stop, so that a waiter released by it finds the time already set instead of
  // -1.
  stoppedAtMs.store(MsSince(origin));
  pool.SetStop(true);
  dataWaiter.join();
  freeWaiter.join();
  // One 50 ms slice, plus room for a loaded machine to schedule the waiters.
  EXPECT_LE(slowestMs.load(), 50 + 100);
}

// Counts the buffers alive, to see that the pool deletes every one it made.
struct CountedBuffer : WBASELIB::WFlexBuffer {
  explicit CountedBuffer(uint32_t size) : WBASELIB::WFlexBuffer(size) { ++alive; }
  ~CountedBuffer() override { --alive; }
  static inline int alive = 0;
};

TEST(WPoolTemplate, DestructionDeletesFreeQueuedAndHeldBuffers) {
  {
    WBASELIB::WPoolTemplate<CountedBuffer> pool(4, 16);
    // The pool makes all its buffers up front, before the first get.
    EXPECT_EQ(CountedBuffer::alive, 4);
    CountedBuffer* queued = pool.GetFreeBuffer(0);
    pool.PutDataBuffer(queued);
    // Now one buffer is queued, one is held and two are free, so the destructor meets all three
    // states.
    ASSERT_NE(pool.GetFreeBuffer(0), nullptr);  // held when the pool goes
  }
  EXPECT_EQ(CountedBuffer::alive, 0);
}

// Eight producers and eight consumers for a bounded time; each item carries its
// producer and sequence number, consumers also flush now and then. At the end every
// buffer is back on the free list and every item produced was consumed or flushed.
TEST(WPoolTemplate, EightProducersAndConsumersLoseNoBuffer) {
  constexpr int kThreads = 8;
  constexpr uint32_t kBuffers = 32;
  Pool pool(kBuffers, 0);
  std::atomic<bool> producing{true};
  std::atomic<long> produced{0}, consumed{0}, flushed{0}, outOfOrder{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < kThreads; ++p) {
    threads.emplace_back([&, p] {
      for (uint32_t seq = 0; producing.load(); ++seq) {
        // Half poll (and drop when nothing is free), half wait briefly.
        WBASELIB::WFlexBuffer* buffer = pool.GetFreeBuffer(p % 2 ? 0 : 5);
        // The loop still advances seq, so a dropped item leaves a gap in the numbers; the
        // consumers therefore check that numbers rise, not that they are consecutive.
        if (!buffer) continue;
        const uint32_t item[2] = {uint32_t(p), seq};
        buffer->SetData(item, sizeof item);
        pool.PutDataBuffer(buffer);
        ++produced;
      }
    });
  }
  std::vector<std::thread> consumers;
  for (int c = 0; c < kThreads; ++c) {
    consumers.emplace_back([&, c] {
      // Starting at -1 lets sequence number 0 pass as the first item of a producer.
      std::vector<int64_t> lastSeq(kThreads, -1);
      for (uint32_t round = 0;; ++round) {
        // The first consumer flushes up to two buffers every 64 rounds, by turns from the oldest
        // end (round 63) and the newest (round 127). Those items are never read, so they are
        // counted apart.
        if (c == 0 && round % 64 == 63) flushed += pool.FlushDataBuffers(2, round % 128 == 127);
        WBASELIB::WFlexBuffer* buffer = pool.GetDataBuffer(Pool::kWaitForever);
        if (!buffer) return;  // stopped
        uint32_t item[2];
        std::memcpy(item, buffer->GetBuffer(), sizeof item);
        // A consumer sees each producer's items in the order they were put.
        if (int64_t(item[1]) <= lastSeq[item[0]]) ++outOfOrder;
        lastSeq[item[0]] = item[1];
        pool.PutFreeBuffer(buffer);
        ++consumed;
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  producing.store(false);
  // Producers end first, while consumers still free buffers; the stop then releases consumers that
  // wait forever on an empty queue.
  for (std::thread& t : threads) t.join();
  pool.SetStop(true);
  for (std::thread& t : consumers) t.join();
  // Consumers may have left items queued when the stop came. Clearing the flag lets the loop below
  // take and count them, without which the totals would not match.
  pool.SetStop(false);
  while (WBASELIB::WFlexBuffer* left = pool.GetDataBuffer(0)) {
    pool.PutFreeBuffer(left);
    ++consumed;
  }
  EXPECT_GT(produced.load(), 1000);
  EXPECT_EQ(outOfOrder.load(), 0);
  // Compared after all threads have joined, since a producer counts an item after putting it and a
  // consumer may have counted it sooner.
  EXPECT_EQ(produced.load(), consumed.load() + flushed.load());
  uint32_t free = 0;
  while (pool.GetFreeBuffer(0)) ++free;
  EXPECT_EQ(free, kBuffers);
}

}  // namespace
