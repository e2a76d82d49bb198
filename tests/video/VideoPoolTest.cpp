/*
 * Stresses a blocking buffer pool from many threads at once. Producers take a free buffer, write a
 * running number into it and queue it; consumers take it, read the number and hand the buffer back
 * as free. A holder count per buffer reveals one given to two threads at the same time. After the
 * stop and the joins, the main thread empties the queue and balances the totals.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "base/WFlexBuffer.h"
#include "base/WPoolTemplate.h"

namespace {

using FramePool = WBASELIB::WPoolTemplate<WBASELIB::WFlexBuffer>;

// Eight producers and eight consumers share a pool of four buffers for a bounded time,
// then stop: every item is taken once, no buffer is in two hands, every wait ends.
TEST(VideoPool, EightProducersAndConsumersShareFourBuffersThenStop) {
  constexpr int kThreads = 8;
  constexpr uint32_t kBuffers = 4;
  FramePool pool(kBuffers, 64);
  std::vector<std::atomic<int>> holders(kBuffers);
  std::vector<WBASELIB::WFlexBuffer*> known;
  // Taking all the buffers out once records their addresses, which later serve as the identity of
  // each buffer; they must go back before the threads start.
  for (uint32_t i = 0; i < kBuffers; ++i) known.push_back(pool.GetFreeBuffer(0));
  for (WBASELIB::WFlexBuffer* buffer : known) pool.PutFreeBuffer(buffer);
  // Returns a reference because the threads must change the shared counter itself. An unknown
  // address is reported, and the first counter is returned so the caller can go on.
  auto slot = [&](WBASELIB::WFlexBuffer* buffer) -> std::atomic<int>& {
    for (uint32_t i = 0; i < kBuffers; ++i) {
      if (known[i] == buffer) return holders[i];
    }
    ADD_FAILURE() << "a buffer the pool never made";
    return holders[0];
  };

  std::atomic<bool> running{true};
  std::atomic<uint64_t> produced{0};
  std::atomic<uint64_t> consumed{0};
  std::atomic<int> doubleHeld{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < kThreads; ++p) {
    threads.emplace_back([&] {
      while (running.load()) {
        WBASELIB::WFlexBuffer* buffer = pool.GetFreeBuffer(FramePool::kWaitForever);
        if (!buffer) return;  // stopped
        if (slot(buffer).fetch_add(1) != 0) ++doubleHeld;
        // Numbers start at 1, so a consumer can tell a written item from the 0 it starts with.
        const uint64_t item = ++produced;
        buffer->SetData(&item, sizeof item);
        // The count must drop before the buffer is handed on; otherwise its next holder could see
        // 1 and report a false double hold.
        slot(buffer).fetch_sub(1);
        pool.PutDataBuffer(buffer);
      }
    });
    threads.emplace_back([&] {
      for (;;) {
        WBASELIB::WFlexBuffer* buffer = pool.GetDataBuffer(FramePool::kWaitForever);
        if (!buffer) return;  // stopped
        if (slot(buffer).fetch_add(1) != 0) ++doubleHeld;
        uint64_t item = 0;
        std::memcpy(&item, buffer->GetBuffer(), sizeof item);
        if (item != 0) ++consumed;
        slot(buffer).fetch_sub(1);
        pool.PutFreeBuffer(buffer);
      }
    });
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  // Ends after 300 ms or 200000 items, whichever comes first.
  while (std::chrono::steady_clock::now() < until && consumed.load() < 200000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  running.store(false);
  // Threads blocked without a time limit can leave only when this makes their wait return null;
  // the joins depend on it.
  pool.SetStop(true);
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(doubleHeld.load(), 0);
  EXPECT_GT(consumed.load(), 0u);
  // What was queued but not taken before the stop is still queued.
  pool.SetStop(false);
  uint64_t queued = 0;
  while (WBASELIB::WFlexBuffer* buffer = pool.GetDataBuffer(0)) {
    ++queued;
    pool.PutFreeBuffer(buffer);
  }
  EXPECT_EQ(consumed.load() + queued, produced.load());
  uint32_t free = 0;
  while (pool.GetFreeBuffer(0)) ++free;
  EXPECT_EQ(free, kBuffers) << "every buffer came back";
}

}  // namespace
