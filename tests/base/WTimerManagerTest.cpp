#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "base/WClock.h"
#include "base/WTimerManager.h"
#include "platform/clock.h"
#include "tests/support/WaitUntil.h"

using namespace WBASELIB;

namespace {

// Polls (in real time) until cond holds; the timer thread needs a moment to see a moved clock.
bool WaitUntil(const std::function<bool()>& cond, int ms = 3000) { return testsupport::WaitUntil(cond, ms, 1); }

// Counts its calls and answers what the test sets.
class CountingSink : public ITimer {
 public:
  int OnTimer(uint32_t id) override {
    lastId = id;
    ++calls;
    return hook ? hook(id) : answer.load();
  }
  std::atomic<int> calls{0};
  std::atomic<uint32_t> lastId{0};
  std::atomic<int> answer{0};
  std::function<int(uint32_t)> hook;
};

TEST(WTimerManager, LevelsFollowResolutionAndSpan) {
  struct Case {
    uint32_t resolution, span;
    std::vector<uint32_t> units;
  } cases[] = {
      {10000, 10000, {10000}},
      {10, 10000, {10, 100, 1000, 10000}},
      {10, 9999, {10, 100, 1000}},
      {1000, 200, {1000}},  // trunc(log10(0.2)) + 1 = 1
      {1000, 100, {}},      // trunc(log10(0.1)) + 1 = 0
      {0, 100, {}},
  };
  for (const Case& c : cases) {
    WTimerManager m(c.resolution, c.span, 0);
    ASSERT_EQ(m.GetLevelCount(), c.units.size()) << c.resolution << "/" << c.span;
    for (uint32_t i = 0; i < c.units.size(); ++i) {
      EXPECT_EQ(m.GetLevelUnit(i), c.units[i]);
      EXPECT_EQ(m.GetLevelTolerance(i), c.units[i] / 2);
    }
    if (c.units.empty()) {
      EXPECT_EQ(m.Start(0), 0);
    }
  }
}

TEST(WTimerManager, IntervalsGoToTheirLevel) {
  WTimerManager m(10, 10000, 0);
  struct Case {
    uint32_t interval, level;
  } cases[] = {{0, 0},      {5, 0},      {150, 0},    {250, 0},    {100, 1},    {200, 1},
               {999, 1},    {1500, 1},   {2500, 1},   {1000, 2},   {1050, 2},   {2000, 2},
               {5000, 2},   {10000, 3},  {30000, 3},  {4000000000u, 3}};
  for (const Case& c : cases) EXPECT_EQ(m.LevelForInterval(c.interval), c.level) << c.interval;
}

TEST(WTimerManager, RefusesTimersBeforeStartAndNullTargets) {
  WTimerManager m(1000, 1000, 0);
  CountingSink sink;
  EXPECT_EQ(m.AddTimer(&sink, 1000), 0u);
  m.RemoveTimer(1);  // nothing to do, nothing breaks
  ASSERT_EQ(m.Start(0), 1);
  EXPECT_EQ(m.AddTimer(nullptr, 1000), 0u);
  EXPECT_EQ(m.AddCallbackTimer(nullptr, nullptr, 1000), 0u);
  EXPECT_EQ(m.AddTimer(&sink, 1000), 1u);
  EXPECT_EQ(m.AddCallbackTimer([](uint32_t, void*) { return 0; }, nullptr, 1000), 2u);
  m.RemoveTimer(99);
  m.Stop();
  EXPECT_EQ(m.AddTimer(&sink, 1000), 0u);
  m.RemoveTimer(1);
  // Timers do not survive a stop and ids start again at 1.
  ASSERT_EQ(m.Start(0), 1);
  EXPECT_EQ(m.AddTimer(&sink, 1000), 1u);
}

// A manager on the hooked clock; Step moves it to start + ms and waits until the probe
// (the oldest timer, walked last on its level) has seen that tick.
class HookedManager {
 public:
  HookedManager(uint32_t resolution, uint32_t span, uint64_t startMs) : m_start(startMs), m(resolution, span, 0) {
    platform::SetMonotonicMsForTest(startMs);
    EXPECT_EQ(m.Start(0), 1);
  }
  ~HookedManager() {
    m.Stop();
    platform::ResetClockForTest();
  }
  void AddProbe(uint32_t interval) { m.AddTimer(&probe, interval); }
  bool Step(uint64_t ms, int probeCalls) {
    platform::SetMonotonicMsForTest(m_start + ms);
    return WaitUntil([&] { return probe.calls.load() >= probeCalls; });
  }
  void At(uint64_t ms) { platform::SetMonotonicMsForTest(m_start + ms); }

  uint64_t m_start;
  WTimerManager m;
  CountingSink probe;
};

TEST(WTimerManager, SocketSettingsFireA30sTimerBetween25And35sThenEvery30s) {
  HookedManager h(10000, 10000, 7000000);
  h.AddProbe(10000);
  CountingSink sink;
  h.At(3000);
  const uint32_t id = h.m.AddTimer(&sink, 30000);
  ASSERT_NE(id, 0u);
  const int expected[] = {0, 0, 1, 1, 1, 2, 2, 2, 3};  // after the ticks at 10 s, 20 s, ... 90 s
  for (int k = 1; k <= 9; ++k) {
    ASSERT_TRUE(h.Step(uint64_t(k) * 10000 + 50, k)) << k;
    EXPECT_EQ(sink.calls.load(), expected[k - 1]) << "tick " << k;
  }
  EXPECT_EQ(sink.lastId.load(), id);
}

TEST(WTimerManager, AnswerOneRemovesTheTimerOtherAnswersKeepIt) {
  HookedManager h(1000, 1000, 9000000);
  h.AddProbe(1000);
  CountingSink once, twice, keep;
  once.answer = 1;
  keep.answer = 2;
  twice.hook = [&](uint32_t) { return twice.calls.load() >= 2 ? 1 : 0; };
  h.m.AddTimer(&once, 1000);
  h.m.AddTimer(&twice, 1000);
  h.m.AddTimer(&keep, 1000);
  for (int k = 1; k <= 4; ++k) ASSERT_TRUE(h.Step(uint64_t(k) * 1000 + 20, k));
  EXPECT_EQ(once.calls.load(), 1);
  EXPECT_EQ(twice.calls.load(), 2);
  EXPECT_EQ(keep.calls.load(), 4);
}

TEST(WTimerManager, RemovalInsideACallbackStopsTheOtherTimerInTheSamePass) {
  HookedManager h(1000, 1000, 11000000);
  h.AddProbe(1000);
  CountingSink victim, remover;
  const uint32_t victimId = h.m.AddTimer(&victim, 1000);  // walked after the remover
  remover.hook = [&](uint32_t) {
    h.m.RemoveTimer(victimId);
    return 0;
  };
  h.m.AddTimer(&remover, 1000);
  for (int k = 1; k <= 3; ++k) ASSERT_TRUE(h.Step(uint64_t(k) * 1000 + 20, k));
  EXPECT_EQ(remover.calls.load(), 3);
  EXPECT_EQ(victim.calls.load(), 0);
}

TEST(WTimerManager, DeferredRemovalLeavesANewTimerOnTheReusedIdAlone) {
  HookedManager h(1000, 1000, 13000000);
  h.AddProbe(1000);  // node 1 of the pool's first block of 100
  // Walk order (newest first): fillers, remover, old, adder. The remover disarms `old`; the
  // walk unlinks it and pools its node; the adder then takes that very node, so the new
  // timer gets old's id while the deferred removal of old is still queued.
  CountingSink adder, old, remover, fresh;
  uint32_t freshId = 0;
  adder.hook = [&](uint32_t) {
    freshId = h.m.AddTimer(&fresh, 1000);
    return 1;
  };
  h.m.AddTimer(&adder, 1000);
  const uint32_t oldId = h.m.AddTimer(&old, 1000);
  remover.hook = [&](uint32_t) {
    if (remover.calls.load() == 1) h.m.RemoveTimer(oldId);
    return 0;
  };
  h.m.AddTimer(&remover, 1000);
  CountingSink filler;
  for (int i = 0; i < 96; ++i) ASSERT_NE(h.m.AddTimer(&filler, 3600000), 0u);  // the block is now full

  ASSERT_TRUE(h.Step(1020, 1));
  EXPECT_EQ(remover.calls.load(), 1);
  EXPECT_EQ(adder.calls.load(), 1);
  EXPECT_EQ(old.calls.load(), 0);
  ASSERT_EQ(freshId, oldId);  // the reuse really happened
  for (int k = 2; k <= 4; ++k) ASSERT_TRUE(h.Step(uint64_t(k) * 1000 + 20, k));
  EXPECT_EQ(fresh.calls.load(), 3);
  EXPECT_EQ(old.calls.load(), 0);
}

TEST(WTimerManager, TimersKeepTheirCadenceAcrossTheTickWrap) {
  constexpr uint64_t kWrap = uint64_t(1) << 32;
  HookedManager h(1000, 1000, kWrap - 2500);
  h.AddProbe(1000);
  CountingSink sink;
  h.m.AddTimer(&sink, 1000);
  for (int k = 1; k <= 5; ++k) {
    ASSERT_TRUE(h.Step(uint64_t(k) * 1000 + 20, k)) << k;
    EXPECT_EQ(sink.calls.load(), k);
  }
}

TEST(WTimerManager, RemoveFromAnotherThreadWaitsForARunningCallback) {
  // Real clock: a callback busy on the timer thread; once RemoveTimer returns it never runs again.
  WTimerManager m(10, 10, 0);
  ASSERT_EQ(m.Start(0), 1);
  std::atomic<bool> removed{false};
  std::atomic<int> late{0};
  CountingSink sink;
  sink.hook = [&](uint32_t) {
    if (removed.load()) ++late;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    if (removed.load()) ++late;
    return 0;
  };
  const uint32_t id = m.AddTimer(&sink, 10);
  ASSERT_TRUE(WaitUntil([&] { return sink.calls.load() >= 3; }));
  m.RemoveTimer(id);
  removed = true;
  const int calls = sink.calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(sink.calls.load(), calls);
  EXPECT_EQ(late.load(), 0);
  m.Stop();
}

}  // namespace
