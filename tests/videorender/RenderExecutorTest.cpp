/*
 * Checks how renders are spread over executor threads, how long an executor's pass asks to wait,
 * and how a render leaves an executor that may be ticking it. Some tests run the passes themselves
 * on an executor that was never started, which makes the results exact; others let a manager's
 * threads run and poll with WaitFor. The rendertest functions set what a tick does and count what
 * happened. Executors and the centre are handed plain pointers, so the tests take a render off
 * before they free its wrapper.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Sonvix/WVideo/Render/render_proxy_manager.h"
#include "Sonvix/WVideo/WVideo.h"
#include "tests/support/CallbackLog.h"
#include "tests/videorender/RecordingRender.h"
#include "tests/videorender/TestRenderClock.h"

namespace {

using rendertest::kWindow;

using wvideo::CRenderExeCenter;
using wvideo::RenderProxyManager;
using wvideo::RenderProxyWrapper;


// Waits up to timeoutMs for pred.
template <typename Pred>
bool WaitFor(Pred pred, int timeoutMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition is tested before the clock, so one that already holds succeeds even with a
  // timeout of 0, and one that turns true during the last sleep still counts.
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class RenderExecutor : public ::testing::Test {
 protected:
  void SetUp() override {
    WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
    // Emptied after initialising, so that a test counts just the lines its own calls produce.
    testsupport::TakeCallbackLog();
  }

  // Window-less wrappers: enough for assignment, never ticked into a proxy.
  std::vector<std::unique_ptr<RenderProxyWrapper>> MakeWrappers(int n) {
    std::vector<std::unique_ptr<RenderProxyWrapper>> out;
    for (int i = 0; i < n; ++i) {
      // The unique_ptr keeps a wrapper at one address while the vector grows or is returned; the
      // tests hand that address to the centre.
      out.push_back(std::make_unique<RenderProxyWrapper>(uint32_t(100 + i), nullptr, nullptr, 0, WVideo::FOURCC_I420));
    }
    return out;
  }
  // As a fixture member the scope outlives the managers, centres and executors declared in the
  // test bodies, so it is still there while their threads wind down.
  rendertest::RecordingProxyScope m_scope;
};

TEST_F(RenderExecutor, FirstRenderStartsTheMinimumAndRendersGoToTheLeastLoaded) {
  RenderProxyManager manager;
  manager.SetThreadNum(2);
  CRenderExeCenter* centre = manager.GetExeCenter();
  // Render 0 meets two empty executors and the lower index wins the tie; render 1 finds loads of 1
  // and 0 and goes to 1; render 2 finds 1 and 1 and goes to 0 again.
  const int expected[] = {0, 1, 0};
  for (int i = 0; i < 3; ++i) {
    const uint32_t id = manager.AddRender(kWindow, nullptr, 1, WVideo::FOURCC_I420);
    if (i == 0) {
      EXPECT_TRUE(centre->GetExecutor(0)->IsRunning());
      EXPECT_TRUE(centre->GetExecutor(1)->IsRunning());
      EXPECT_FALSE(centre->GetExecutor(2)->IsRunning());
    }
    EXPECT_EQ(centre->GetAssignedIndex(manager.FindRender(id).get()), expected[i]) << "render " << i;
  }
}

TEST_F(RenderExecutor, AnotherExecutorStartsWhenRendersPerExecutorExceedEight) {
  struct Case {
    uint32_t threads;
    int rendersBefore;    // renders already assigned
    int startedExecutor;  // the one the next StartRender starts, -1 none
  };
  // Counting starts from the minimum thread number: with 3 executors the 19th render
  // starts none.
  const Case cases[] = {{2, 17, -1}, {2, 18, 2}, {3, 18, -1}, {3, 27, 3}};
  // The figures fit a whole-number average of the renders already assigned: 17 / 2 is 8 and starts
  // none, 18 / 2 is 9 and starts index 2, 18 / 3 is 6 and starts none, 27 / 3 is 9 and starts
  // index 3.
  for (const Case& c : cases) {
    CRenderExeCenter centre;
    centre.SetThreadNum(c.threads);
    centre.CheckInit();
    auto wrappers = MakeWrappers(c.rendersBefore + 1);
    for (int i = 0; i < c.rendersBefore; ++i) centre.StartRender(wrappers[size_t(i)].get());
    int running = 0;
    for (int i = 0; i < CRenderExeCenter::kExecutors; ++i) running += centre.GetExecutor(i)->IsRunning() ? 1 : 0;
    // Rules out an executor started early by the renders before, so a further one found below is
    // due to the last StartRender.
    EXPECT_EQ(running, int(c.threads));
    centre.StartRender(wrappers.back().get());
    for (int i = 0; i < CRenderExeCenter::kExecutors; ++i) {
      const bool shouldRun = i < int(c.threads) || i == c.startedExecutor;
      EXPECT_EQ(bool(centre.GetExecutor(i)->IsRunning()), shouldRun)
          << c.threads << " threads, " << c.rendersBefore << " renders, executor " << i;
    }
    // The wrappers are declared after the centre and therefore destroyed before it; without this
    // loop its running executors would be left with dangling pointers.
    for (auto& w : wrappers) centre.RemoveRender(w.get());
    EXPECT_EQ(centre.GetRenderCount(), 0u);
  }
}

TEST_F(RenderExecutor, CheckInitTwiceStartsTheExecutorsOnce) {
  CRenderExeCenter centre;
  centre.SetThreadNum(2);
  centre.CheckInit();
  centre.CheckInit();
  EXPECT_EQ(testsupport::CountCallbackLog("StartThread this:"), 2u);
  EXPECT_EQ(testsupport::CountCallbackLog("CheckInit finish"), 1u);
}

TEST_F(RenderExecutor, PassWaitsFiftyWhenEmptyElseTheEarliestDueBetweenFiveAndHundred) {
  wvideo::RenderProxyExe exe;  // not started: the test runs its passes
  EXPECT_EQ(exe.RunRenderPass(), 50u);
  RenderProxyWrapper wrapper(7, kWindow, nullptr, 0, WVideo::FOURCC_I420);
  exe.AddRender(&wrapper);
  // Pairs of the due time a tick reports and the wait the pass returns: 1 is raised to 5, 500 is
  // cut to 100, and the two limits themselves pass unchanged.
  const uint32_t cases[][2] = {{1, 5}, {5, 5}, {30, 30}, {100, 100}, {500, 100}};
  for (const auto& c : cases) {
    rendertest::TickNext() = c[0];
    EXPECT_EQ(exe.RunRenderPass(), c[1]) << "next " << c[0];
  }
  exe.RemoveRender(&wrapper);
}

TEST_F(RenderExecutor, PassAdvancesTheClockByEachRendersElapsedTime) {
  rendertest::TestRenderClock clock(5000);
  wvideo::RenderProxyExe exe;
  RenderProxyWrapper first(1, kWindow, nullptr, 0, WVideo::FOURCC_I420);
  RenderProxyWrapper second(2, kWindow, nullptr, 0, WVideo::FOURCC_I420);
  exe.AddRender(&first);
  exe.AddRender(&second);
  // The first render is ticked at 5000 and uses 7, so the second is given 5007. The second's own 7
  // is added after its tick began and does not show in LastTickNow.
  rendertest::TickElapsed() = 7;
  exe.RunRenderPass();
  EXPECT_EQ(rendertest::LastTickNow().load(), 5007u) << "the second render sees the clock after the first";
  exe.RemoveRender(&first);
  exe.RemoveRender(&second);
}

TEST_F(RenderExecutor, PausedRenderKeepsItsPlaceAndIsNotTicked) {
  wvideo::RenderProxyExe exe;
  RenderProxyWrapper paused(1, kWindow, nullptr, 0, WVideo::FOURCC_I420);
  RenderProxyWrapper running(2, kWindow, nullptr, 0, WVideo::FOURCC_I420);
  exe.AddRender(&paused);
  exe.AddRender(&running);
  paused.PauseRender(true);
  rendertest::TickNext() = 30;
  // The paused entry keeps its wait of 5, so it stays first; the other moves behind it.
  EXPECT_EQ(exe.RunRenderPass(), 5u);
  EXPECT_EQ(rendertest::TicksOf(1), 0u);
  EXPECT_EQ(rendertest::TicksOf(2), 1u);
  exe.RemoveRender(&paused);
  exe.RemoveRender(&running);
}

TEST_F(RenderExecutor, RemovingAnUnassignedWrapperLeavesTheCount) {
  CRenderExeCenter centre;
  centre.SetThreadNum(1);
  centre.CheckInit();
  auto wrappers = MakeWrappers(2);
  centre.StartRender(wrappers[0].get());
  centre.RemoveRender(wrappers[1].get());
  EXPECT_EQ(centre.GetRenderCount(), 1u);
  centre.RemoveRender(wrappers[0].get());
  EXPECT_EQ(centre.GetRenderCount(), 0u);
}

TEST_F(RenderExecutor, RemovalWaitsForARunningTick) {
  RenderProxyManager manager;
  manager.SetThreadNum(1);
  // Set before the render is added, so that its first tick is already long enough for WaitFor to
  // catch it running.
  rendertest::TickSleepMs() = 1500;
  const uint32_t id = manager.AddRender(kWindow, nullptr, 1, WVideo::FOURCC_I420);
  ASSERT_TRUE(WaitFor([] { return rendertest::TicksRunning().load() > 0; }));
  manager.PreDestroyRender(id);
  manager.DestroyRender(id);
  EXPECT_EQ(rendertest::TicksOverlappingStop().load(), 0u) << "the wrapper was stopped during its tick";
  EXPECT_EQ(rendertest::TicksRunning().load(), 0);
  const uint64_t ticks = rendertest::TicksOf(id);
  rendertest::TickSleepMs() = 0;
  // Another render on the same executor gets ticks; the removed one no more.
  const uint32_t other = manager.AddRender(kWindow, nullptr, 1, WVideo::FOURCC_I420);
  // More than three ticks of the new render show that the executor went on making passes, so the
  // unchanged count of the removed one is not just an idle thread.
  ASSERT_TRUE(WaitFor([&] { return rendertest::TicksOf(other) > 3; }));
  EXPECT_EQ(rendertest::TicksOf(id), ticks);
}

// The remover must not stop a render that the running pass is still to tick: here the
// pass is inside a long tick of the render before it when the removal starts.
TEST_F(RenderExecutor, RemovalDuringAnotherRendersLongTickNeverTicksTheStoppedRender) {
  RenderProxyManager manager;
  manager.SetThreadNum(1);
  rendertest::TickNext() = 5;  // equal due times keep the list in the order added
  const uint32_t first = manager.AddRender(kWindow, nullptr, 1, WVideo::FOURCC_I420);
  const uint32_t second = manager.AddRender(kWindow, nullptr, 1, WVideo::FOURCC_I420);
  ASSERT_TRUE(WaitFor([&] { return rendertest::TicksOf(second) > 0; }));
  rendertest::TickSleepMs() = 1500;
  // Read after the sleep is set, so the tick awaited next is one counted after that change.
  const uint64_t firstTicks = rendertest::TicksOf(first);
  ASSERT_TRUE(WaitFor([&] { return rendertest::TicksOf(first) > firstTicks; }));
  manager.DestroyRender(second);
  EXPECT_EQ(rendertest::TicksOverlappingStop().load(), 0u) << "the stopped render was ticked";
  rendertest::TickSleepMs() = 0;
}

TEST_F(RenderExecutor, CallRecordsRunOnlyOnTheRenderTheyWerePostedFor) {
  RenderProxyManager manager;
  manager.SetThreadNum(1);
  const uint32_t id = manager.AddRender(kWindow, nullptr, 1, WVideo::FOURCC_I420);
  auto wrapper = manager.FindRender(id);
  wvideo::RenderProxyExe* exe = wrapper->GetExecutor();
  ASSERT_NE(exe, nullptr);
  rendertest::ProxyCalls().Take();
  // A record for another render id at the same address (as after a reuse of memory).
  auto* stale = new wvideo::RenderExePostCallBaseArg();
  stale->type = wvideo::RenderExePostCallBaseArg::kDraw;
  stale->renderId = id + 100;
  // The record belongs to the executor once it is posted, which is why the test does not delete
  // it.
  ASSERT_TRUE(exe->PostMessage(wvideo::kExeMsgCall, wrapper.get(), reinterpret_cast<uint64_t>(stale)));
  manager.OnDraw(id);
  const std::string draw = std::to_string(id) + " DoDrawLastFrame";
  ASSERT_TRUE(WaitFor([&] { return rendertest::ProxyCalls().Count(draw) >= 1; }));
  manager.PreDestroyRender(id);
  // The flush is queued behind both draw records on the same executor. Once it shows up they have
  // been handled, and a count of 1 proves that the stale one was passed over.
  ASSERT_TRUE(WaitFor([&] { return rendertest::ProxyCalls().Count(std::to_string(id) + " Flush") >= 1; }));
  EXPECT_EQ(rendertest::ProxyCalls().Count(draw), 1u);
}

TEST_F(RenderExecutor, ACallStillQueuedWhenTheExecutorStopsIsDeletedNotRun) {
  struct Counted : wvideo::RenderExePostCallBaseArg {
    explicit Counted(int* count) : deleted(count) {}
    // The override relies on the base having a virtual destructor, so deleting the call through a
    // base pointer still reaches this counter.
    ~Counted() override { ++*deleted; }
    int* deleted;
  };
  int deleted = 0;
  {
    // Never started: nothing takes the call, as when a stop overtakes a posted draw.
    wvideo::RenderProxyExe exe;
    ASSERT_TRUE(exe.PostMessage(wvideo::kExeMsgCall, nullptr, reinterpret_cast<uint64_t>(new Counted(&deleted))));
    exe.StartThread();
    exe.SignalStop();
    ASSERT_TRUE(exe.PostMessage(wvideo::kExeMsgCall, nullptr, reinterpret_cast<uint64_t>(new Counted(&deleted))));
  }
  // One call was queued before the thread started and one after the stop signal. Exactly 2, read
  // once the executor is gone, rules out both a leak and a double delete.
  EXPECT_EQ(deleted, 2);
}

}  // namespace
