#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "base/WBaseObject.h"
#include "base/WClock.h"
#include "base/WLock.h"
#include "base/WRWLock.h"
#include "base/WSemaphore.h"
#include "base/wtypes.h"
#include "platform/clock.h"

using namespace WBASELIB;

namespace {

struct ClockReset {
  ~ClockReset() { platform::ResetClockForTest(); }
};

TEST(WLock, IsRecursiveAndNeedsOneUnlockPerLock) {
  WLock lock;
  ASSERT_EQ(lock.Lock(), 0);
  ASSERT_EQ(lock.Lock(), 0);
  int taken = -1;
  std::thread([&] { taken = lock.TryLock(); }).join();
  EXPECT_EQ(taken, 0);
  lock.UnLock();
  std::thread([&] { taken = lock.TryLock(); }).join();
  EXPECT_EQ(taken, 0);
  lock.UnLock();
  std::thread([&] {
    taken = lock.TryLock();
    if (taken) lock.UnLock();
  }).join();
  EXPECT_EQ(taken, 1);
}

TEST(WAutoLock, NullLockIsHarmless) { WAutoLock guard(nullptr); }

TEST(WRWLock, ReadersAreInsideTogetherAndAWriterWaitsForThemAll) {
  WRWLock rw;
  std::atomic<int> readers{0};
  std::atomic<bool> release{false};
  std::atomic<int> readersSeenByWriter{-1};
  rw.ReadLock();
  ++readers;
  std::thread second([&] {
    rw.ReadLock();
    ++readers;
    while (!release.load()) WSleep(1);
    --readers;
    rw.ReadUnLock();
  });
  // The second reader gets in while the first still holds the lock.
  const uint32_t start = WGetTickCount();
  while (readers.load() < 2 && WGetTickCount() - start < 3000) WSleep(1);
  EXPECT_EQ(readers.load(), 2);

  std::thread writer([&] {
    rw.WriteLock();
    readersSeenByWriter = readers.load();
    rw.WriteUnLock();
  });
  --readers;
  rw.ReadUnLock();
  release = true;
  second.join();
  writer.join();
  EXPECT_EQ(readersSeenByWriter.load(), 0);
}

TEST(WRWLock, WritersExcludeEachOtherAndReaders) {
  WRWLock rw;
  std::atomic<int> writers{0}, readers{0}, maxWriters{0}, readersBesideAWriter{0};
  std::thread threads[4];
  for (auto& t : threads) {
    t = std::thread([&] {
      for (int i = 0; i < 1000; ++i) {
        rw.WriteLock();
        const int now = ++writers;
        maxWriters = std::max(maxWriters.load(), now);
        readersBesideAWriter += readers.load();
        --writers;
        rw.WriteUnLock();
        rw.ReadLock();
        ++readers;
        readersBesideAWriter += writers.load();
        --readers;
        rw.ReadUnLock();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(maxWriters.load(), 1);
  EXPECT_EQ(readersBesideAWriter.load(), 0);
}

// A thread taking again the write lock it holds is refused by the system (EDEADLK): the
// refusal is reported, and a guard that did not get the lock leaves the outer hold alone.
TEST(WRWLock, ARefusedLockIsAFaultAndTheGuardKeepsTheOuterHold) {
#if CORVA_DEBUG_CHECKS
  EXPECT_DEATH(
      {
        WRWLock rw;
        rw.WriteLock();
        rw.WriteLock();
      },
      "WRWLock: write lock failed");
  EXPECT_DEATH(
      {
        WRWLock rw;
        rw.WriteLock();
        rw.ReadLock();
      },
      "WRWLock: read lock failed");
#else
  WRWLock rw;
  ASSERT_EQ(rw.WriteLock(), 0);
  testing::internal::CaptureStderr();
  EXPECT_NE(rw.WriteLock(), 0);
  {
    WWriteAutoLock again(rw);
    EXPECT_FALSE(again.Held());
    WReadAutoLock read(rw);
    EXPECT_FALSE(read.Held());
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("WRWLock: write lock failed"), std::string::npos) << said;
  EXPECT_NE(said.find("WRWLock: read lock failed"), std::string::npos) << said;
  // The outer hold is still there: another thread waits for it.
  std::atomic<bool> got{false};
  std::thread reader([&] {
    WReadAutoLock hold(rw);
    got = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(got.load());
  rw.WriteUnLock();
  reader.join();
  EXPECT_TRUE(got.load());
#endif
}

TEST(WSemaphore, WaitZeroDoesNotBlockAndReleaseWakes) {
  WSemaphore sem(0, 10);
  EXPECT_EQ(sem.Wait(0), WAIT_TIMEOUT_CODE);
  std::thread t([&] {
    WSleep(20);
    sem.Release(1);
  });
  EXPECT_EQ(sem.Wait(-1), 0);
  t.join();
}

TEST(WSemaphore, ReleaseStopsAtTheMaximum) {
  WSemaphore sem(8, 10);
  EXPECT_EQ(sem.Release(5), 1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(sem.Wait(0), 0) << i;
  EXPECT_EQ(sem.Wait(0), WAIT_TIMEOUT_CODE);
}

TEST(WSemaphore, DeadlineFollowsTheHookedClockNotRealTime) {
  ClockReset reset;
  WSemaphore sem(0, 1);
  // Place the tick just before its 32-bit wrap: the deadline must still be honoured.
  platform::SetMonotonicMsForTest(0xFFFFFFFFull - 50);
  std::atomic<int> result{-2};
  std::thread t([&] { result = sem.Wait(10'000); });
  WSleep(20);
  EXPECT_EQ(result.load(), -2);  // still waiting: only ~20 ms of its 10 s went by
  platform::AdvanceClockForTest(11'000'000);
  t.join();  // wakes through the moved clock, not after 10 real seconds
  EXPECT_EQ(result.load(), WAIT_TIMEOUT_CODE);
}

// A caller that read the clock, then was held up while it moved, still wakes at its own
// due time: a wait of "the time left" would start over from the later reading.
TEST(WSemaphore, WaitUntilKeepsADeadlineReadBeforeTheClockMoved) {
  ClockReset reset;
  platform::FreezeClockForTest();
  WSemaphore sem(0, 1);
  const uint64_t dueUs = platform::MonotonicUs() + 100'000;
  platform::AdvanceClockForTest(60'000);
  std::atomic<int> result{-2};
  std::thread t([&] { result = sem.WaitUntil(dueUs); });
  WSleep(20);
  EXPECT_EQ(result.load(), -2);  // 40 ms of the test clock still to go
  platform::AdvanceClockForTest(40'000);
  t.join();  // the clock is frozen: only the due time reached ends the wait
  EXPECT_EQ(result.load(), WAIT_TIMEOUT_CODE);
  EXPECT_EQ(sem.WaitUntil(dueUs), WAIT_TIMEOUT_CODE);  // already past: at once
  platform::ThawClockForTest();
}

TEST(WGetTickCount, DifferencesSurviveTheWrap) {
  ClockReset reset;
  platform::SetMonotonicMsForTest(0xFFFFFFFFull - 100);
  const uint32_t before = WGetTickCount();
  platform::AdvanceClockForTest(300'000);
  const uint32_t after = WGetTickCount();
  EXPECT_LT(after, before);  // wrapped
  EXPECT_GE(uint32_t(after - before), 300u);
  EXPECT_LT(uint32_t(after - before), 1300u);
}

struct Counted : WBaseObject {
  explicit Counted(bool* gone) : m_gone(gone) {}
  ~Counted() override { *m_gone = true; }
  bool* m_gone;
};

TEST(WBaseObject, LastReleaseDeletes) {
  bool gone = false;
  auto* o = new Counted(&gone);
  EXPECT_EQ(o->AddRef(), 2);
  EXPECT_EQ(o->Release(), 1);
  EXPECT_FALSE(gone);
  EXPECT_EQ(o->Release(), 0);
  EXPECT_TRUE(gone);
}

}  // namespace
