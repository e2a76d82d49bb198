/*
 * Exercises a reference-counted buffer pool with power-of-two size classes, and a separate
 * growable byte array. A request is rounded up to its class, an empty class is refilled with one
 * block of several buffers, and a buffer goes back to the pool when its last reference is
 * released. The tests watch this through buffer addresses, the reference counts returned by AddRef
 * and Release, and the pool's own totals of buffers in use and held. Later tests release buffers
 * from other threads or after the pool is gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "base/WFlexBuffer.h"
#include "base/WMemoryAllocator.h"
#include "base/WPoolPoison.h"

using namespace WBASELIB;

namespace {

struct ClassCase {
  uint32_t request;
  uint32_t capacity;  // 0: refused
};

// Classes double from 256: 256 << 9 is 131072, hence ten of them. A request for 0 still gets the
// smallest class, and one byte past the largest is refused with null instead of being served from
// outside the pool.
TEST(WMemoryAllocator, RoundsRequestsUpToTheirClass) {
  WMemoryAllocator pool;
  ASSERT_EQ(pool.Init(256, 131072, 10), 1);
  EXPECT_EQ(pool.GetArraySize(), 10u);
  const ClassCase cases[] = {{1500, 2048}, {8192, 8192}, {8193, 16384}, {0, 256},
                             {1, 256},     {256, 256},   {257, 512},    {131072, 131072},
                             {131073, 0}};
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.request);
    WBuffer* buffer = pool.Alloc(c.request);
    if (c.capacity == 0) {
      EXPECT_EQ(buffer, nullptr);
      continue;
    }
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetBufSize(), c.capacity);
    buffer->Release();
  }
}

// Arguments for Init beside what the pool must report afterwards: the align it really uses, that
// align's power of two, and the number of classes.
struct GeometryCase {
  uint32_t align, maxSize;
  uint32_t cbAlign, shift, arraySize;
};

TEST(WMemoryAllocator, DerivesItsClassesFromAlignAndMaximum) {
  // An align that is no power of two is rounded down (300 to 256) and 0 becomes 1. The maximum is
  // rounded up to a class: 128 << 18 is 33554432, short of 35389440, so a twentieth class of 128
  // << 19 is needed.
  const GeometryCase cases[] = {
      {256, 131072, 256, 8, 10},      {256, 262144, 256, 8, 11}, {300, 131072, 256, 8, 10},
      {128, 35389440, 128, 7, 20},    {0, 1, 1, 0, 1},           {1, 0, 1, 0, 1},
      {256, 0x80000000u, 256, 8, 24},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.align << "/" << c.maxSize);
    WMemoryAllocator pool;
    EXPECT_EQ(pool.Init(c.align, c.maxSize, 10), 1);
    EXPECT_EQ(pool.GetAlign(), c.cbAlign);
    EXPECT_EQ(pool.GetShift(), c.shift);
    EXPECT_EQ(pool.GetArraySize(), c.arraySize);
  }
  // A largest block past 32 bits cannot be made.
  WMemoryAllocator pool;
  // Covering this maximum would take a class of 256 << 24, which is 2^32. Init answers 0 and
  // leaves no classes, so even a one-byte request gets null.
  EXPECT_EQ(pool.Init(256, 0xFFFFFFFFu, 10), 0);
  EXPECT_EQ(pool.GetArraySize(), 0u);
  EXPECT_EQ(pool.Alloc(1), nullptr);
}

TEST(WMemoryAllocator, RefillsAClassWithOneBlockAndHandsOutItsLastBufferFirst) {
  WMemoryAllocator pool;
  pool.Init(256, 131072, 10);
  std::vector<WBuffer*> held;
  for (int i = 0; i < 10; ++i) held.push_back(pool.Alloc(1500));
  // The first buffer handed out has the highest address of the block, and each later one lies 2048
  // bytes lower, so held[9] marks the start of the block.
  const uint8_t* last = held[0]->GetBuffer();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(held[i]->GetBuffer(), last - i * 2048);
  WBuffer* eleventh = pool.Alloc(1500);
  const uint8_t* first = held[9]->GetBuffer();
  // Ten buffers of 2048 bytes span 20480 bytes. The eleventh must lie outside that range, which
  // shows it came from a second block.
  EXPECT_TRUE(eleventh->GetBuffer() < first || eleventh->GetBuffer() >= first + 20480);
  eleventh->Release();
  for (WBuffer* b : held) b->Release();
}

TEST(WMemoryAllocator, ReleasedBufferComesBackFirstWithItsContents) {
  WMemoryAllocator pool;
  pool.Init(256, 131072, 10);
  WBuffer* buffer = pool.Alloc(8192);
  std::memcpy(buffer->GetBuffer(), "kept", 4);
  // Leaves length, offset and link dirty on purpose, the link even pointing at the buffer itself:
  // a pool that did not reset them would hand the next holder a stale state or a looping chain.
  buffer->SetDataLen(4);
  buffer->SetOffset(2);
  buffer->m_pNext = buffer;
  EXPECT_EQ(buffer->Release(), 0);

  // 5000 rounds up to the same 8192 class, so the buffer just released is the one expected back,
  // with its header fields cleared but its bytes untouched.
  WBuffer* again = pool.Alloc(5000);
  EXPECT_EQ(again, buffer);
  EXPECT_EQ(again->GetDataLen(), 0u);
  EXPECT_EQ(again->GetOffset(), 0u);
  EXPECT_EQ(again->m_pNext, nullptr);
  EXPECT_EQ(std::memcmp(again->GetBuffer(), "kept", 4), 0);
  again->Release();
}

// The debug setting poisons what a holder left once the buffer is back in the pool, so a
// holder that reads after its release reads the pattern (or, under AddressSanitizer,
// is stopped where it reads).
TEST(WMemoryAllocator, WithPoisoningOnAReleasedBufferHoldsThePatternUntilHandedOutAgain) {
  // The switch is a free function, not a pool setting, so it is turned off again at the end: the
  // test of kept contents relies on releases that leave the bytes alone.
  SetPoolPoisonOnRelease(true);
  WMemoryAllocator pool;
  pool.Init(256, 131072, 10);
  for (uint32_t size : {300u, 8192u, 131072u}) {  // cached and uncached classes
    SCOPED_TRACE(size);
    WBuffer* buffer = pool.Alloc(size);
    ASSERT_NE(buffer, nullptr);
    std::memset(buffer->GetBuffer(), 0x11, buffer->GetBufSize());
    buffer->Release();
#if defined(CORVA_POOL_ASAN)
    uint8_t* stale = buffer->GetBuffer();
    // The read runs in a child process that is expected to die with this report, so the test
    // itself carries on. The volatile keeps the otherwise unused read from being optimised away.
    EXPECT_DEATH(
        {
          volatile uint8_t byte = stale[size / 2];
          (void)byte;
        },
        "use-after-poison");
#endif
    WBuffer* again = pool.Alloc(size);
    ASSERT_EQ(again, buffer);
    // The pattern must fill the whole capacity, not just the size asked for: 512 bytes for the
    // request of 300.
    const std::vector<uint8_t> pattern(again->GetBufSize(), kPoolPoisonByte);
    EXPECT_EQ(std::memcmp(again->GetBuffer(), pattern.data(), pattern.size()), 0);
    std::memset(again->GetBuffer(), 0x22, again->GetBufSize());  // writable again
    again->Release();
  }
  SetPoolPoisonOnRelease(false);
}

TEST(WMemoryAllocator, SharedBufferReturnsAfterItsLastHolder) {
  WMemoryAllocator pool;
  pool.Init(256, 131072, 10);
  WBuffer* buffer = pool.Alloc(100);
  EXPECT_EQ(buffer->AddRef(), 2);
  EXPECT_EQ(buffer->Release(), 1);
  // One reference is still out, so the pool must serve this request with a different buffer. Only
  // the release that returns 0 makes the first one available again.
  WBuffer* other = pool.Alloc(100);
  EXPECT_NE(other, buffer);
  other->Release();
  EXPECT_EQ(buffer->Release(), 0);
  WBuffer* again = pool.Alloc(100);
  EXPECT_EQ(again, buffer);
  again->Release();
}

TEST(WMemoryAllocator, HoldsNoMoreThanItsPeakInUseNeeds) {
  WMemoryAllocator pool;
  EXPECT_EQ(pool.GetCounts().held, 0u) << "no classes yet";
  pool.Init(256, 131072, 10);
  std::vector<WBuffer*> kept;
  for (int i = 0; i < 3; ++i) kept.push_back(pool.Alloc(1500));
  // In-use figures count buffers, not references: this extra holder leaves the total at 3, and the
  // buffer stays counted until both references are gone.
  kept[0]->AddRef();  // a second holder of the same buffer
  WPoolCounts counts = pool.GetCounts();
  EXPECT_EQ(counts.inUse, 3u);
  EXPECT_EQ(counts.held, 10u);
  EXPECT_EQ(counts.heldBytes, 10u * 2048);
  // A thousand bursts of 9 beside the 3 kept: 12 at once at most, so one more refill.
  for (int round = 0; round < 1000; ++round) {
    std::vector<WBuffer*> burst;
    for (int i = 0; i < 9; ++i) burst.push_back(pool.Alloc(1500));
    for (WBuffer* b : burst) b->Release();
  }
  counts = pool.GetCounts();
  EXPECT_EQ(counts.inUse, 3u);
  // The first burst needs 12 buffers where 10 are held, so one refill of ten makes 20. The other
  // 999 rounds reuse those, and any growth per round would show here.
  EXPECT_EQ(counts.held, 20u);
  kept[0]->Release();
  EXPECT_EQ(pool.GetCounts().inUse, 3u) << "still held once";
  for (WBuffer* b : kept) b->Release();
  EXPECT_EQ(pool.GetCounts().inUse, 0u);
  EXPECT_EQ(pool.GetCounts().held, 20u) << "the pool keeps what it made";
  pool.Clear();
  EXPECT_EQ(pool.GetCounts().held, 0u);
}

// Buffers a live thread released sit in its own cache; another thread that needs the
// class takes them from there before the pool grows.
TEST(WMemoryAllocator, AnEmptyClassTakesWhatAnotherThreadsCacheHoldsBeforeItGrows) {
  WMemoryAllocator pool;
  pool.Init(256, 131072, 10);
  std::barrier released(2);
  std::barrier done(2);
  std::thread other([&] {
    std::vector<WBuffer*> taken;
    for (int i = 0; i < 10; ++i) taken.push_back(pool.Alloc(1500));
    for (WBuffer* b : taken) b->Release();
    released.arrive_and_wait();
    done.arrive_and_wait();  // alive, its cache kept, until the main thread has counted
  });
  // Waits until the other thread has put its ten buffers back, so that they are sitting idle when
  // this thread asks for the class.
  released.arrive_and_wait();
  ASSERT_EQ(pool.GetCounts().held, 10u);
  std::vector<WBuffer*> mine;
  for (int i = 0; i < 10; ++i) mine.push_back(pool.Alloc(1500));
  // Taken before the other thread is let go, because its exit could change where its cached
  // buffers sit. The expectations then run on this copy after the join.
  const WPoolCounts counts = pool.GetCounts();
  done.arrive_and_wait();
  other.join();
  EXPECT_EQ(counts.inUse, 10u);
  EXPECT_EQ(counts.held, 10u) << "the pool grew while another thread's cache held the class";
  for (WBuffer* b : mine) b->Release();
}

TEST(WMemoryAllocator, BuffersOutliveTheirPool) {
  // Held across a second Init, a Clear and the pool's destruction: each is released after
  // its pool let go, and must neither touch freed memory nor leak (the sanitizer build checks).
  auto pool = std::make_unique<WMemoryAllocator>();
  pool->Init(256, 131072, 10);
  WBuffer* beforeReinit = pool->Alloc(1000);
  WBuffer* shared = pool->Alloc(1000);
  shared->AddRef();
  // A second Init replaces the classes while two buffers of the first set are still out. 512 << 7
  // is 65536, hence eight classes, and 1000 still rounds to 1024.
  pool->Init(512, 65536, 4);
  EXPECT_EQ(pool->GetArraySize(), 8u);
  WBuffer* beforeClear = pool->Alloc(1000);
  EXPECT_EQ(beforeClear->GetBufSize(), 1024u);
  pool->Clear();
  // After Clear the pool has no classes and refuses every request until Init is called again.
  EXPECT_EQ(pool->Alloc(1000), nullptr);
  pool->Init(256, 131072, 10);
  WBuffer* beforeDestroy = pool->Alloc(70000);
  pool.reset();

  // Writes the full capacity of a buffer whose pool is already destroyed, so memory freed along
  // with the pool would be caught here and not only at the release.
  std::memset(beforeReinit->GetBuffer(), 0x5A, beforeReinit->GetBufSize());
  EXPECT_EQ(beforeReinit->Release(), 0);
  EXPECT_EQ(shared->Release(), 1);
  EXPECT_EQ(beforeClear->Release(), 0);
  EXPECT_EQ(beforeDestroy->Release(), 0);
  // The reference count still works without the pool: the first release of the shared buffer left
  // 1, and this one ends it.
  EXPECT_EQ(shared->Release(), 0);
}

TEST(WMemoryAllocator, ReleasesRacingThePoolsDestructionAreSafe) {
  for (int round = 0; round < 20; ++round) {
    auto pool = std::make_unique<WMemoryAllocator>();
    pool->Init(256, 131072, 10);
    std::vector<std::vector<WBuffer*>> held(4);
    for (auto& list : held)
      for (int i = 0; i < 50; ++i) list.push_back(pool->Alloc(256u << (i % 6)));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (auto& list : held) {
      threads.emplace_back([&go, &list] {
        while (!go) std::this_thread::yield();
        for (WBuffer* b : list) b->Release();
      });
    }
    // The threads spin until this flag is set, so their 200 releases start at about the moment the
    // pool is destroyed. Twenty rounds give the two sides many chances to overlap.
    go = true;
    pool.reset();
    for (auto& t : threads) t.join();
  }
}

TEST(WMemoryAllocator, ManyThreadsAllocateAndReleaseRandomSizes) {
  WMemoryAllocator pool;
  pool.Init(256, 131072, 10);
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(t);
      std::vector<WBuffer*> held;
      // Marks run from 1 to 8, one per thread. If two threads were ever given the same buffer, the
      // later mark would overwrite the earlier and the check before release would see it.
      const uint8_t mark = static_cast<uint8_t>(t + 1);
      while (!stop) {
        // The remainder runs from 0 to 131072, sizes the pool must accept, so a null here counts
        // as a failure.
        WBuffer* b = pool.Alloc(rng() % 131073);
        if (!b) {
          ++failures;
          continue;
        }
        // The smallest class is 256 bytes, so bytes 0 and 63 checked below exist in each buffer
        // and were written here.
        std::memset(b->GetBuffer(), mark, std::min<uint32_t>(b->GetBufSize(), 64));
        held.push_back(b);
        if (held.size() > 8 || rng() % 2) {
          WBuffer* back = held[rng() % held.size()];
          // Nobody else wrote into a buffer this thread holds.
          if (back->GetBuffer()[0] != mark || back->GetBuffer()[63] != mark) ++failures;
          std::erase(held, back);
          back->Release();
        }
      }
      for (WBuffer* b : held) b->Release();
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  stop = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(pool.GetCounts().inUse, 0u);
}

TEST(WMemoryAllocator, EightThreadsMoveAMillionBuffersAndTheCountsStayExact) {
  // Random sizes, a quarter of the buffers released by another thread than the one that
  // took them; the counts are read while the threads run, while each holds a known number
  // with buffers left in its own cache, and after the threads are gone.
  constexpr int kThreads = 8;
  constexpr int kPerThread = 1000000 / kThreads;
  WMemoryAllocator pool;
  pool.Init(256, 131072, 10);
  std::mutex handOverLock;
  std::vector<WBuffer*> handOver;
  // Both barriers count the eight workers and the main thread. Between them the workers stand
  // still, so the totals can be compared with exact numbers.
  std::barrier holding(kThreads + 1);
  std::barrier counted(kThreads + 1);
  std::atomic<int> running{kThreads};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(1000 + t);
      std::vector<WBuffer*> held;
      for (int i = 0; i < kPerThread; ++i) {
        WBuffer* b = pool.Alloc(rng() % 131073);
        if (!b) {
          ++failures;
          continue;
        }
        held.push_back(b);
        // Up to 16 held buffers, three in four rounds only take. Above that each round gives one
        // up, so a thread never ends a round with more than 16.
        if (held.size() <= 16 && rng() % 4 != 0) continue;
        WBuffer* back = held[rng() % held.size()];
        std::erase(held, back);
        if (rng() % 4 == 0) {
          std::lock_guard guard(handOverLock);
          handOver.push_back(back);
          continue;
        }
        back->Release();
        std::vector<WBuffer*> theirs;
        {
          std::lock_guard guard(handOverLock);
          // Swapping the list out keeps the lock short: the releases run after it is dropped, and
          // each buffer is released by just the thread that swapped it out.
          theirs.swap(handOver);
        }
        for (WBuffer* b2 : theirs) b2->Release();
      }
      // Thread t keeps at most t buffers, a different number for each, so the expected total can
      // be worked out by hand.
      while (held.size() > size_t(t)) {
        held.back()->Release();
        held.pop_back();
      }
      if (t > 0) held[0]->AddRef();  // one of them held twice
      // Must come before the barrier: the main thread polls until this reaches zero and only then
      // arrives there itself, so the other order would leave both sides waiting.
      --running;
      holding.arrive_and_wait();
      counted.arrive_and_wait();
      if (t > 0) held[0]->Release();
      for (WBuffer* b : held) b->Release();
    });
  }
  while (running > 0) {
    const WPoolCounts counts = pool.GetCounts();
    // Read while buffers move, so no exact value can be expected, but a snapshot with more buffers
    // in use than held would be inconsistent.
    if (counts.inUse > counts.held) ++failures;
  }
  holding.arrive_and_wait();
  uint64_t handedOver;
  {
    std::lock_guard guard(handOverLock);
    handedOver = handOver.size();
  }
  const WPoolCounts mid = pool.GetCounts();
  // The threads hold 0 + 1 + ... + 7 = 28 buffers, to which come those handed over that nobody has
  // released yet. The second references add nothing.
  EXPECT_EQ(mid.inUse, handedOver + kThreads * (kThreads - 1) / 2);
  counted.arrive_and_wait();
  for (auto& th : threads) th.join();
  EXPECT_EQ(pool.GetCounts().inUse, handedOver);
  for (WBuffer* b : handOver) b->Release();
  const WPoolCounts end = pool.GetCounts();
  EXPECT_EQ(end.inUse, 0u);
  EXPECT_EQ(end.held, mid.held) << "nothing made once the threads only released";
  EXPECT_EQ(end.heldBytes, mid.heldBytes);
  EXPECT_EQ(failures, 0);
}

TEST(WFlexBuffer, GrowsOnlyWhenAskedForMore) {
  WFlexBuffer empty;
  EXPECT_EQ(empty.GetBufferSize(), 0u);
  EXPECT_EQ(empty.GetBuffer(), nullptr);

  WFlexBuffer flex(64);
  EXPECT_EQ(flex.GetBufferSize(), 64u);
  uint8_t* array = flex.GetBuffer();
  ASSERT_TRUE(flex.SetData("hello", 5));
  // 10 fits in the 64 bytes already there, so the same array and its contents must remain.
  EXPECT_TRUE(flex.Reserve(10));
  EXPECT_EQ(flex.GetBuffer(), array);
  EXPECT_EQ(std::memcmp(flex.GetBuffer(), "hello", 5), 0);

  EXPECT_TRUE(flex.Reserve(128));
  EXPECT_EQ(flex.GetBufferSize(), 128u);
  EXPECT_EQ(flex.GetDataLen(), 5u);  // kept, though the contents are gone

  std::vector<uint8_t> big(300, 0x42);
  ASSERT_TRUE(flex.SetData(big.data(), 300));
  // Growth goes to exactly the size asked for, with no rounding: 300 here, and 1000 when GetBuffer
  // is given a size below.
  EXPECT_EQ(flex.GetBufferSize(), 300u);
  EXPECT_EQ(flex.GetDataLen(), 300u);
  EXPECT_EQ(flex.GetBuffer()[299], 0x42);
  EXPECT_NE(flex.GetBuffer(1000), nullptr);
  EXPECT_EQ(flex.GetBufferSize(), 1000u);
}

}  // namespace
