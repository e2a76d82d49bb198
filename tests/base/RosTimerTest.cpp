#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/RosTimer.h"
#include "base/WClock.h"
#include "base/WLock.h"

using namespace WBASELIB;

namespace {

struct Note {
  uint64_t tag = 0;
};
using Wheel = RosTimer<Note>;

// The wheel's clock is its owner's to supply; here the test moves it. Exact positions
// matter in these tests, and a clock that also runs in real time could slip into the
// next 10 ms position whenever a loaded machine preempts a step. (The component built on
// the wheel is tested on the process clock's test hook.)
class TestWheel final : public Wheel {
 public:
  uint64_t GetCurrentMs() override { return s_nowMs; }
  static uint64_t s_nowMs;
};
uint64_t TestWheel::s_nowMs = 0;

class RecursiveLock final : public RosLock {
 public:
  void Lock() override { m_lock.Lock(); }
  void Unlock() override { m_lock.UnLock(); }

 private:
  WLock m_lock;
};

struct Expiry {
  uint8_t group;
  uint32_t index;
  uint64_t tag;
};

// Process is driven straight from the test, on the test's clock.
class RosTimerTest : public ::testing::Test {
 protected:
  static constexpr uint64_t kStart = 5000001;

  void SetUp() override {
    s_self = this;
    wheel = std::make_unique<TestWheel>();
    At(kStart);
    wheel->Init(&lock, &RosTimerTest::OnExpiry);
  }
  void TearDown() override {
    wheel.reset();
    s_self = nullptr;
  }

  static void At(uint64_t ms) { TestWheel::s_nowMs = ms; }
  // Moves the clock to kStart + ms and processes; returns how many timers expired.
  size_t ProcessAt(uint64_t ms) {
    const size_t before = fired.size();
    At(kStart + ms);
    wheel->Process();
    return fired.size() - before;
  }
  uint32_t Single() {
    const int32_t slot = wheel->AllocSlot();
    EXPECT_GE(slot, 0);
    return uint32_t(slot);
  }

  static void OnExpiry(uint8_t group, uint32_t index, Note* note) {
    s_self->fired.push_back({group, index, note->tag});
    if (s_self->onExpiry) s_self->onExpiry(group, index);
  }

  static RosTimerTest* s_self;
  RecursiveLock lock;
  std::unique_ptr<Wheel> wheel;
  std::vector<Expiry> fired;
  std::function<void(uint8_t, uint32_t)> onExpiry;
};
RosTimerTest* RosTimerTest::s_self = nullptr;

TEST_F(RosTimerTest, SlotsRunOutAndTheLastFreedIsReusedFirst) {
  for (uint32_t i = 0; i < Wheel::kSlotCount; ++i) ASSERT_EQ(wheel->AllocSlot(), int32_t(i));
  EXPECT_EQ(wheel->AllocSlot(), -1);
  EXPECT_EQ(wheel->GetFreeCount(), 0u);
  EXPECT_FALSE(wheel->AllocGroup(1, 1));

  EXPECT_TRUE(wheel->FreeSlot(1234));
  EXPECT_FALSE(wheel->FreeSlot(1234));  // already free
  EXPECT_FALSE(wheel->FreeSlot(Wheel::kSlotCount));
  EXPECT_EQ(wheel->GetFreeCount(), 1u);
  EXPECT_EQ(wheel->AllocSlot(), 1234);
  EXPECT_EQ(wheel->AllocSlot(), -1);
}

TEST_F(RosTimerTest, RefusesOutOfRangeStarts) {
  const uint32_t slot = Single();
  struct Case {
    uint32_t index, mode, ms;
    bool accepted;
  } cases[] = {
      {slot, 1, 9, false},       {slot, 1, 10, true},        {slot, 0, 2621431, false},
      {slot, 0, 2621430, true},  {slot, 2, 100, false},      {slot, 0, 0, true},
      {Wheel::kSlotCount, 0, 100, false}, {slot + 1, 0, 100, false},  // out of range; never allocated
  };
  for (const Case& c : cases)
    EXPECT_EQ(wheel->StartSlot(c.index, c.mode, c.ms, Note{}), c.accepted) << c.index << " " << c.mode << " " << c.ms;
  EXPECT_FALSE(wheel->StopSlot(slot + 1));
  EXPECT_FALSE(wheel->IsSlotActive(Wheel::kSlotCount));
}

TEST_F(RosTimerTest, OneShotFiresOnceWhenDue) {
  const uint32_t slot = Single();
  ASSERT_TRUE(wheel->StartSlot(slot, 0, 50, Note{77}));
  EXPECT_TRUE(wheel->IsSlotActive(slot));
  for (uint64_t ms = 10; ms < 50; ms += 10) EXPECT_EQ(ProcessAt(ms), 0u) << ms;
  ASSERT_EQ(ProcessAt(50), 1u);
  EXPECT_EQ(fired[0].group, Wheel::kSingle);
  EXPECT_EQ(fired[0].index, slot);
  EXPECT_EQ(fired[0].tag, 77u);
  EXPECT_FALSE(wheel->IsSlotActive(slot));
  EXPECT_EQ(ProcessAt(500), 0u);
  // Idle again: it may be started anew.
  ASSERT_TRUE(wheel->StartSlot(slot, 0, 5, Note{}));
  EXPECT_EQ(ProcessAt(500), 1u);  // under one tick: the next Process
}

TEST_F(RosTimerTest, PeriodicKeepsItsCadenceAndRestartReschedules) {
  const uint32_t slot = Single();
  ASSERT_TRUE(wheel->StartSlot(slot, 1, 30, Note{}));
  size_t total = 0;
  for (uint64_t ms = 10; ms <= 100; ms += 10) total += ProcessAt(ms);
  EXPECT_EQ(total, 3u);  // at 30, 60, 90
  EXPECT_TRUE(wheel->IsSlotActive(slot));

  ASSERT_TRUE(wheel->StartSlot(slot, 1, 1000, Note{}));  // rescheduled, not doubled
  EXPECT_EQ(ProcessAt(120), 0u);
  EXPECT_EQ(ProcessAt(1100), 1u);
  EXPECT_TRUE(wheel->StopSlot(slot));
  EXPECT_FALSE(wheel->StopSlot(slot));
  EXPECT_EQ(ProcessAt(2100), 0u);
}

TEST_F(RosTimerTest, CatchesUpAStallOf150Ms) {
  const uint32_t slot = Single();
  ASSERT_TRUE(wheel->StartSlot(slot, 1, 10, Note{}));
  EXPECT_EQ(ProcessAt(10), 1u);
  EXPECT_EQ(ProcessAt(160), 15u);
  EXPECT_EQ(ProcessAt(170), 1u);
}

TEST_F(RosTimerTest, ResumesWhereItStoppedAfterAPauseOf3s) {
  const uint32_t slot = Single();
  const uint32_t other = Single();
  ASSERT_TRUE(wheel->StartSlot(slot, 1, 10, Note{}));
  ASSERT_TRUE(wheel->StartSlot(other, 0, 500, Note{}));
  EXPECT_EQ(ProcessAt(10), 1u);
  EXPECT_EQ(ProcessAt(3010), 0u);  // no burst for the skipped time
  EXPECT_EQ(ProcessAt(3020), 1u);
  EXPECT_EQ(ProcessAt(3030), 1u);
  // The one-shot is delayed by the pause instead of firing early or being lost.
  size_t total = 0;
  for (uint64_t ms = 3040; ms < 3500; ms += 10) total += ProcessAt(ms);
  EXPECT_EQ(total, 46u);
  EXPECT_EQ(ProcessAt(3500), 2u);
}

TEST_F(RosTimerTest, ClockGoingBackIsAbsorbed) {
  const uint32_t slot = Single();
  ASSERT_TRUE(wheel->StartSlot(slot, 1, 20, Note{}));
  EXPECT_EQ(ProcessAt(20), 1u);
  At(kStart - 100000);
  wheel->Process();
  EXPECT_EQ(fired.size(), 1u);
  At(kStart - 100000 + 20);
  wheel->Process();
  EXPECT_EQ(fired.size(), 2u);
}

TEST(RosTimerWrap, ResynchronisesWhenTheTickWraps) {
  RecursiveLock lock;
  static std::atomic<int> count{0};
  count = 0;
  constexpr uint64_t kWrap = uint64_t(1) << 32;
  const uint64_t start = kWrap - 49;  // 1 ms past a 10 ms boundary of the 32-bit tick
  auto wheel = std::make_unique<TestWheel>();
  TestWheel::s_nowMs = start;
  wheel->Init(&lock, [](uint8_t, uint32_t, Note*) { ++count; });
  const int32_t slot = wheel->AllocSlot();
  ASSERT_TRUE(wheel->StartSlot(uint32_t(slot), 1, 10, Note{}));
  std::vector<int> perStep;
  for (uint64_t ms = 10; ms <= 120; ms += 10) {
    TestWheel::s_nowMs = start + ms;
    const int before = count.load();
    wheel->Process();
    perStep.push_back(count.load() - before);
  }
  // The wrap (between steps 4 and 5) costs one step, never a burst or a stall.
  const std::vector<int> expected = {1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(perStep, expected);
}

TEST_F(RosTimerTest, GroupsAllocateStartAndFreeAsAWhole) {
  EXPECT_FALSE(wheel->AllocGroup(5, 0));
  EXPECT_FALSE(wheel->AllocGroup(200, 1));
  EXPECT_FALSE(wheel->AllocGroup(6, 60001));
  EXPECT_FALSE(wheel->AllocGroup(6, 20001));  // more than the free slots

  const uint32_t before = Single();
  ASSERT_TRUE(wheel->AllocGroup(5, 3));
  EXPECT_FALSE(wheel->AllocGroup(5, 3));
  const uint32_t after = Single();
  EXPECT_EQ(wheel->GetFreeCount(), Wheel::kSlotCount - 5);

  // The group's slots are the three after `before`; they take no single-timer calls.
  for (uint32_t s = before + 1; s <= before + 3; ++s) {
    EXPECT_FALSE(wheel->StartSlot(s, 0, 10, Note{})) << s;
    EXPECT_FALSE(wheel->FreeSlot(s)) << s;
  }
  EXPECT_FALSE(wheel->StartGroupSlot(5, 3, 0, 10, Note{}));
  EXPECT_FALSE(wheel->StartGroupSlot(7, 0, 0, 10, Note{}));  // not allocated
  EXPECT_FALSE(wheel->StartGroupSlot(5, 0, 1, 9, Note{}));
  for (uint16_t i = 0; i < 3; ++i) ASSERT_TRUE(wheel->StartGroupSlot(5, i, 1, 10u * (i + 1), Note{i}));
  EXPECT_TRUE(wheel->IsGroupSlotActive(5, 2));
  EXPECT_FALSE(wheel->IsGroupSlotActive(5, 3));

  ASSERT_EQ(ProcessAt(10), 1u);
  EXPECT_EQ(fired.back().group, 5);
  EXPECT_EQ(fired.back().index, 0u);
  ASSERT_EQ(ProcessAt(20), 2u);
  EXPECT_TRUE(wheel->StopGroupSlot(5, 1));
  EXPECT_FALSE(wheel->StopGroupSlot(5, 1));
  EXPECT_FALSE(wheel->IsGroupSlotActive(5, 1));

  // Freed with timers still scheduled: they are unscheduled first.
  ASSERT_TRUE(wheel->FreeGroup(5));
  EXPECT_FALSE(wheel->FreeGroup(5));
  EXPECT_EQ(ProcessAt(100), 0u);
  EXPECT_EQ(wheel->GetFreeCount(), Wheel::kSlotCount - 2);
  ASSERT_TRUE(wheel->AllocGroup(5, 3));
  EXPECT_TRUE(wheel->FreeSlot(after));
  EXPECT_TRUE(wheel->FreeSlot(before));
  EXPECT_TRUE(wheel->FreeGroup(5));
  EXPECT_EQ(wheel->GetFreeCount(), Wheel::kSlotCount);
}

TEST_F(RosTimerTest, ExpiryFunctionMayStopOrFreeTimersIncludingItsOwn) {
  const uint32_t a = Single(), b = Single(), c = Single();
  for (uint32_t s : {a, b, c}) ASSERT_TRUE(wheel->StartSlot(s, 1, 10, Note{s}));
  // a runs first at each position: it stops b (due at the same position) and frees itself.
  onExpiry = [&](uint8_t, uint32_t index) {
    if (index != a) return;
    EXPECT_TRUE(wheel->StopSlot(b));
    EXPECT_TRUE(wheel->FreeSlot(a));
  };
  ASSERT_EQ(ProcessAt(10), 2u);
  EXPECT_EQ(fired[0].index, a);
  EXPECT_EQ(fired[1].index, c);
  EXPECT_FALSE(wheel->IsSlotActive(b));
  EXPECT_EQ(ProcessAt(20), 1u);
  EXPECT_EQ(fired.back().index, c);
}

TEST_F(RosTimerTest, RestartFromItsOwnExpiryWaitsForTheNextProcess) {
  const uint32_t slot = Single();
  ASSERT_TRUE(wheel->StartSlot(slot, 0, 0, Note{}));
  // A one-shot that restarts itself with 0 ms must not spin inside one Process.
  onExpiry = [&](uint8_t, uint32_t index) { EXPECT_TRUE(wheel->StartSlot(index, 0, 0, Note{})); };
  EXPECT_EQ(ProcessAt(0), 1u);
  EXPECT_EQ(ProcessAt(0), 1u);
  // Catching up one position: restarted for the next position, it is due within this run.
  EXPECT_EQ(ProcessAt(10), 2u);
  // Process from inside an expiry does nothing.
  onExpiry = [&](uint8_t, uint32_t) { wheel->Process(); };
  EXPECT_EQ(ProcessAt(20), 1u);
}

TEST_F(RosTimerTest, AFreedTimerNeverFiresAfterFreeReturns) {
  // Another thread frees timers while Process runs their expiry functions.
  constexpr uint32_t kTimers = 64;
  for (uint32_t i = 0; i < kTimers; ++i) ASSERT_TRUE(wheel->StartSlot(Single(), 1, 10, Note{}));
  std::vector<std::atomic<bool>> freed(kTimers);
  std::atomic<uint32_t> expiries{0};
  std::atomic<int> late{0};
  onExpiry = [&](uint8_t, uint32_t index) {
    if (freed[index].load()) ++late;
    ++expiries;
  };
  std::thread freer([&] {
    for (uint32_t i = 0; i < kTimers; ++i) {
      while (expiries.load() < i * 40) std::this_thread::yield();
      EXPECT_TRUE(wheel->FreeSlot(i));
      freed[i] = true;
    }
  });
  for (uint64_t ms = 10; ms <= 100000 && !freed[kTimers - 1].load(); ms += 10) ProcessAt(ms);
  freer.join();
  EXPECT_EQ(late.load(), 0);
  EXPECT_EQ(wheel->GetFreeCount(), Wheel::kSlotCount);
}

TEST_F(RosTimerTest, AStopFromAnEarlierExpiryWithdrawsACollectedOneShot) {
  const uint32_t a = Single(), b = Single();
  ASSERT_TRUE(wheel->StartSlot(a, 0, 10, Note{1}));
  ASSERT_TRUE(wheel->StartSlot(b, 0, 10, Note{2}));
  // b is already collected (and idle) when a's expiry stops it.
  onExpiry = [&](uint8_t, uint32_t index) {
    if (index == a) wheel->StopSlot(b);
  };
  ASSERT_EQ(ProcessAt(10), 1u);
  EXPECT_EQ(fired[0].index, a);
}

// An expiry function takes a lock that another thread holds while it starts a timer: the
// wheel's lock is not held around expiries, so neither waits for the other.
TEST_F(RosTimerTest, AnExpiryMayTakeALockHeldByAThreadThatStartsATimer) {
  const uint32_t slot = Single();
  ASSERT_TRUE(wheel->StartSlot(slot, 0, 10, Note{}));
  std::mutex theirs;
  std::atomic<bool> entered{false}, held{false}, gotIt{false};
  onExpiry = [&](uint8_t, uint32_t) {
    entered = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!held.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    // Bounded: in a wheel that holds its lock here, this waits out the two seconds.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!(gotIt = theirs.try_lock()) && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    if (gotIt) theirs.unlock();
  };
  std::thread other([&] {
    while (!entered.load()) std::this_thread::yield();
    std::lock_guard<std::mutex> hold(theirs);
    held = true;
    const int32_t started = wheel->AllocSlot();
    EXPECT_GE(started, 0);
  });
  EXPECT_EQ(ProcessAt(10), 1u);
  other.join();
  EXPECT_TRUE(gotIt.load());
}

// Freeing a timer from another thread while its expiry runs returns only after it.
TEST_F(RosTimerTest, FreeingFromAnotherThreadWaitsForTheRunningExpiry) {
  const uint32_t slot = Single();
  ASSERT_TRUE(wheel->StartSlot(slot, 1, 10, Note{}));
  std::atomic<bool> entered{false}, freeing{false}, freed{false}, freedWhileRunning{false};
  onExpiry = [&](uint8_t, uint32_t) {
    entered = true;
    while (!freeing.load()) std::this_thread::yield();
    // Gives a free that does not wait the time to return.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    freedWhileRunning = freed.load();
  };
  std::thread other([&] {
    while (!entered.load()) std::this_thread::yield();
    freeing = true;
    EXPECT_TRUE(wheel->FreeSlot(slot));
    freed = true;
  });
  EXPECT_EQ(ProcessAt(10), 1u);
  other.join();
  EXPECT_FALSE(freedWhileRunning.load());
  EXPECT_EQ(ProcessAt(20), 0u);
}

}  // namespace
