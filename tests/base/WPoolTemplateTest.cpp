#include "base/WPoolTemplate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "base/WFlexBuffer.h"

namespace {

using Pool = WBASELIB::WPoolTemplate<WBASELIB::WFlexBuffer>;
using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start) {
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
  EXPECT_GE(MsSince(start), 95);

  pool.PutFreeBuffer(nullptr);  // ignored
  EXPECT_EQ(pool.GetFreeBuffer(0), nullptr);
  pool.PutFreeBuffer(b);
  EXPECT_EQ(pool.GetFreeBuffer(0), b);

  Pool sized(1, 1200);
  EXPECT_EQ(sized.GetFreeBuffer(0)->GetBufferSize(), 1200u);
}

TEST(WPoolTemplate, QueuesInOrderAndPeekLeavesTheHead) {
  Pool pool(3, 8);
  std::vector<WBASELIB::WFlexBuffer*> taken;
  for (int i = 0; i < 3; ++i) {
    taken.push_back(pool.GetFreeBuffer(0));
    taken.back()->SetData(&i, sizeof i);
  }
  EXPECT_EQ(pool.PeekDataBuffer(), nullptr);
  for (WBASELIB::WFlexBuffer* buffer : taken) pool.PutDataBuffer(buffer);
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
    int n;
    bool fromTail;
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
    EXPECT_EQ(moved, int(3 - c.left.size())) << c.n;
    pool.SetStop(false);
    for (int index : c.left) EXPECT_EQ(pool.GetDataBuffer(0), queued[index]) << c.n;
    EXPECT_EQ(pool.GetDataBuffer(0), nullptr) << c.n;
    int free = 0;
    while (pool.GetFreeBuffer(0)) ++free;
    EXPECT_EQ(free, moved) << c.n;
  }
}

TEST(WPoolTemplate, StopEndsAWaitForeverWithinASlice) {
  Pool pool(1, 0);
  std::atomic<bool> returned{false};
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
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(pool.GetFreeBuffer(0), nullptr) << "every wait returns null once stopped";
}

TEST(WPoolTemplate, TwoThreadsMoveBuffersWithoutLosingOne) {
  constexpr uint32_t kItems = 100000;
  Pool pool(8, sizeof(uint32_t));
  std::thread producer([&] {
    for (uint32_t i = 0; i < kItems; ++i) {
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
    ASSERT_EQ(value, expected);
    ++expected;
    pool.PutFreeBuffer(buffer);
  }
  producer.join();
  int free = 0;
  while (pool.GetFreeBuffer(0)) ++free;
  EXPECT_EQ(free, 8);
}

}  // namespace
