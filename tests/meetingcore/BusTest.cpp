// The message bus, the deferred-release thread and the join stages.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/JoinStageStat.h"
#include "clientcommon/meetingcore/MsgMgr.h"
#include "clientcommon/meetingcore/PointerReleaseUtil.h"
#include "gantrel/framework/frameunknown.h"
#include "platform/main_loop.h"
#include "tests/support/TextLogRecorder.h"

namespace {

using meetingcore::PointerReleaseUtil;

// Records (message id, code, param) of every message it sees.
struct BusRecorder : MsgHandler {
  std::vector<HandlerMsg> seen;
  std::function<void()> onMessage;
  bool HandleMsg(HandlerMsg* msg) override {
    seen.push_back(*msg);
    if (onMessage) onMessage();
    return false;
  }
};

class Bus : public ::testing::Test {
 protected:
  std::unique_ptr<platform::MainLoop> loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
  std::unique_ptr<MsgMgr> bus = std::make_unique<MsgMgr>(*loop);
};

TEST_F(Bus, MessagesPostedBeforePumpingArriveInOrder) {
  BusRecorder recorder;
  bus->RegisterHandler(&recorder);
  for (uint64_t i = 0; i < 250; ++i) bus->PostMsg(1125, i, i * 2, nullptr);
  EXPECT_EQ(bus->GetPoolTotal(), 3 * MsgMgr::kPoolStep);
  EXPECT_TRUE(recorder.seen.empty());
  loop->RunUntilIdle();
  ASSERT_EQ(recorder.seen.size(), 250u);
  for (uint64_t i = 0; i < 250; ++i) {
    EXPECT_EQ(recorder.seen[i].code, i);
    EXPECT_EQ(recorder.seen[i].param, i * 2);
  }
  // Delivered records went back to the pool and serve the next posts.
  for (int i = 0; i < 250; ++i) bus->PostMsg(1125, 0, 0, nullptr);
  EXPECT_EQ(bus->GetPoolTotal(), 3 * MsgMgr::kPoolStep);
  loop->RunUntilIdle();
  bus->UnregisterHandler(&recorder);
}

TEST_F(Bus, ManyThreadsKeepTheirOrderAndLoseNothing) {
  constexpr int kThreads = 8, kEach = 10000;
  std::vector<int64_t> last(kThreads, -1);
  size_t received = 0;
  bool ordered = true;
  struct Check : MsgHandler {
    std::vector<int64_t>* last;
    size_t* received;
    bool* ordered;
    bool HandleMsg(HandlerMsg* msg) override {
      int64_t& previous = (*last)[msg->code];
      if (int64_t(msg->param) != previous + 1) *ordered = false;
      previous = int64_t(msg->param);
      ++*received;
      return true;
    }
  } check;
  check.last = &last;
  check.received = &received;
  check.ordered = &ordered;
  bus->RegisterHandler(&check);
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&, t] {
      for (int n = 0; n < kEach; ++n) bus->PostMsg(1125, uint64_t(t), uint64_t(n), nullptr);
    });
  EXPECT_TRUE(loop->PumpUntil([&] { return received == size_t(kThreads) * kEach; }, 60000));
  for (auto& poster : posters) poster.join();
  loop->RunUntilIdle();
  EXPECT_EQ(received, size_t(kThreads) * kEach);
  EXPECT_TRUE(ordered);
  bus->UnregisterHandler(&check);
}

TEST_F(Bus, RegisteringTwiceDeliversTwiceAndOneUnregisterRemovesBoth) {
  BusRecorder recorder;
  bus->RegisterHandler(&recorder);
  bus->RegisterHandler(&recorder);
  bus->PostMsg(1125, 1, 0, nullptr);
  loop->RunUntilIdle();
  EXPECT_EQ(recorder.seen.size(), 2u);
  bus->UnregisterHandler(&recorder);
  bus->PostMsg(1125, 2, 0, nullptr);
  loop->RunUntilIdle();
  EXPECT_EQ(recorder.seen.size(), 2u);
}

TEST_F(Bus, HandlersChangingTheListDuringDeliveryTakeEffectAtOnceOrNextMessage) {
  BusRecorder first, later, added;
  first.onMessage = [&] {
    if (first.seen.size() > 1) return;
    bus->UnregisterHandler(&later);
    bus->RegisterHandler(&added);
    bus->PostMsg(1125, 99, 0, nullptr);  // posting from inside a delivery
  };
  bus->RegisterHandler(&first);
  bus->RegisterHandler(&later);
  bus->PostMsg(1125, 1, 0, nullptr);
  loop->RunUntilIdle();
  EXPECT_TRUE(later.seen.empty());  // unregistered before its turn
  ASSERT_EQ(added.seen.size(), 1u);  // added during the first message: sees only the next
  EXPECT_EQ(added.seen[0].code, 99u);
  first.onMessage = nullptr;
  bus->UnregisterHandler(&first);
  bus->UnregisterHandler(&added);
}

TEST_F(Bus, CallbackMessageGoesToTheNamedObjectOnly) {
  BusRecorder recorder;
  bus->RegisterHandler(&recorder);
  struct Target : HandlerMsgCallback {
    int calls = 0;
    void OnHandlerMsg(HandlerMsg* msg) override { calls += msg->param == 7 ? 1 : 100; }
  } target;
  bus->PostMsg(BUS_MSG_CALLBACK, uint64_t(reinterpret_cast<uintptr_t>(static_cast<HandlerMsgCallback*>(&target))), 7,
               nullptr);
  bus->PostMsg(BUS_MSG_CALLBACK, 0, 7, nullptr);  // null code: nobody is called
  loop->RunUntilIdle();
  EXPECT_EQ(target.calls, 1);
  EXPECT_TRUE(recorder.seen.empty());
  bus->UnregisterHandler(&recorder);
}

TEST_F(Bus, MessageIdZeroIsNeverDeliveredAndItsRecordIsReused) {
  BusRecorder recorder;
  bus->RegisterHandler(&recorder);
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < MsgMgr::kPoolStep; ++i) bus->PostMsg(0, 1, 2, nullptr);
    loop->RunUntilIdle();
  }
  EXPECT_TRUE(recorder.seen.empty());
  EXPECT_EQ(bus->GetPoolTotal(), MsgMgr::kPoolStep);
  bus->UnregisterHandler(&recorder);
}

TEST_F(Bus, DeliveriesQueuedWhenTheBusGoesAreDropped) {
  BusRecorder recorder;
  bus->RegisterHandler(&recorder);
  for (int i = 0; i < 10; ++i) bus->PostMsg(1125, 0, 0, nullptr);
  bus.reset();
  EXPECT_EQ(loop->RunUntilIdle(), 10u);
  EXPECT_TRUE(recorder.seen.empty());
}

TEST(ProcessBus, DeliversOnTheProcessMainLoop) {
  BusRecorder recorder;
  MsgMgr* bus = MsgMgr::GetInstance();
  EXPECT_EQ(bus, MsgMgr::GetInstance());
  bus->RegisterHandler(&recorder);
  std::thread([&] { bus->PostMsg(1125, 5, 6, nullptr); }).join();
  EXPECT_TRUE(platform::ProcessMainLoop().PumpUntil([&] { return !recorder.seen.empty(); }, 5000));
  EXPECT_EQ(recorder.seen[0].code, 5u);
  bus->UnregisterHandler(&recorder);
}

// A component whose Release counts and reports the thread it ran on.
struct CountedComponent final : IUnknown {
  std::atomic<int> releases{0};
  std::atomic<std::thread::id> releasedOn{};
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override {
    releasedOn = std::this_thread::get_id();
    ++releases;
    return 1;
  }
};

struct BusLogCapture {
  testsupport::TextLogRecorder log;
  BusLogCapture() { meetingcore::SetCoreLog(&log); }
  ~BusLogCapture() { meetingcore::SetCoreLog(nullptr); }
};

TEST(PointerRelease, RefusesBeforeStartWithItsLogLine) {
  BusLogCapture capture;
  PointerReleaseUtil util;
  CountedComponent component;
  EXPECT_FALSE(util.ReleaseComoponentPointerLater(&component, nullptr));
  EXPECT_EQ(capture.log.Count("PointerReleaseUtil::ReleaseComoponentPointerLater thread did not start.\n"), 1u);
  EXPECT_EQ(component.releases.load(), 0);
}

TEST(PointerRelease, ReleasesOnItsOwnThreadAndDestroyCarriesOutWhatWasQueued) {
  BusLogCapture capture;
  PointerReleaseUtil util;
  ASSERT_TRUE(util.Start());
  EXPECT_TRUE(util.Start());
  CountedComponent plain, withFunction;
  std::atomic<int> functionCalls{0};
  EXPECT_FALSE(util.ReleaseComoponentPointerLater(nullptr, nullptr));
  // Hold the thread in the first release until OnDestroy began, so the rest are still
  // queued when it does.
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  EXPECT_TRUE(util.ReleaseComoponentPointerLater(&withFunction, [&, opened](IUnknown* p) {
    opened.wait();
    ++functionCalls;
    p->Release();
  }));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(util.ReleaseComoponentPointerLater(&plain, nullptr));
  bool destroyBegan = false;
  std::thread opener([&] {
    destroyBegan = capture.log.WaitFor("PointerReleaseUtil::OnDestroy Ready stop thread .\n", 10000);
    gate.set_value();
  });
  util.OnDestroy();
  opener.join();
  EXPECT_TRUE(destroyBegan);
  EXPECT_EQ(functionCalls.load(), 1);
  EXPECT_EQ(withFunction.releases.load(), 1);
  EXPECT_EQ(plain.releases.load(), 5);
  EXPECT_NE(plain.releasedOn.load(), std::this_thread::get_id());
  EXPECT_FALSE(util.ReleaseComoponentPointerLater(&plain, nullptr));  // stopped
}

TEST(PointerRelease, DestroyingAnInstanceWhoseThreadNeverRanReturnsAtOnceWithoutAWaitHandle) {
  BusLogCapture capture;
  {
    PointerReleaseUtil util;
    EXPECT_TRUE(util.OnDestroy());
    EXPECT_TRUE(util.Wait());  // no handle to wait for
  }
  EXPECT_EQ(capture.log.Count("meetingcore::PointerReleaseUtil::WillWait()\n"), 0u);
  EXPECT_EQ(capture.log.Count("PointerReleaseUtil::OnDestroy Ready stop thread .\n"), 0u);
}

// Plain and component releases run in the order queued, on the release thread, each
// component's Release once, all before the stop's wait ends.
TEST(PointerRelease, KindsRunInQueueOrderOnTheReleaseThreadBeforeTheWaitEnds) {
  std::unique_ptr<platform::MainLoop> loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
  loop->RunUntilIdle();  // this thread pumps the loop
  PointerReleaseUtil util(PointerReleaseUtil::kStopWaitMs, loop.get());
  ASSERT_TRUE(util.Start());
  std::mutex orderLock;
  std::vector<int> order;
  std::atomic<std::thread::id> plainThread{};
  CountedComponent components[3];
  int plainValues[3] = {0, 1, 2};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(util.ReleasePointerLater(&plainValues[i], [&](void* p) {
      plainThread = std::this_thread::get_id();
      std::lock_guard<std::mutex> hold(orderLock);
      order.push_back(*static_cast<int*>(p));
    }));
    ASSERT_TRUE(util.ReleaseComoponentPointerLater(&components[i], [&, i](IUnknown* p) {
      {
        std::lock_guard<std::mutex> hold(orderLock);
        order.push_back(10 + i);
      }
      p->Release();
    }));
  }
  CountedComponent bare;
  ASSERT_TRUE(util.ReleaseComoponentPointerLater(&bare, nullptr));
  EXPECT_FALSE(util.ReleasePointerLater(nullptr, nullptr));
  EXPECT_TRUE(util.OnDestroy());
  EXPECT_EQ(order, (std::vector<int>{0, 10, 1, 11, 2, 12}));
  EXPECT_NE(plainThread.load(), std::this_thread::get_id());
  for (const CountedComponent& c : components) EXPECT_EQ(c.releases.load(), 1);
  EXPECT_EQ(bare.releases.load(), 1);
  EXPECT_NE(bare.releasedOn.load(), std::this_thread::get_id());
}

// A release that needs the main thread (it waits for a task of the main loop) ends while
// the main thread stops the release thread: the stopping thread keeps the loop running.
TEST(PointerRelease, AReleaseThatNeedsTheMainLoopEndsWhileTheMainThreadStops) {
  BusLogCapture capture;
  std::unique_ptr<platform::MainLoop> loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
  loop->RunUntilIdle();
  PointerReleaseUtil util(2000, loop.get());
  ASSERT_TRUE(util.Start());
  CountedComponent component;
  std::atomic<bool> ranOnMain{false};
  ASSERT_TRUE(util.ReleaseComoponentPointerLater(&component, [&](IUnknown* p) {
    std::promise<void> done;
    std::future<void> doneFuture = done.get_future();
    loop->Post([&] {
      ranOnMain = loop->IsMainThread();
      done.set_value();
    });
    doneFuture.wait_for(std::chrono::seconds(5));
    p->Release();
  }));
  EXPECT_TRUE(util.OnDestroy());
  EXPECT_TRUE(ranOnMain.load());
  EXPECT_EQ(component.releases.load(), 1);
  EXPECT_EQ(capture.log.CountContaining("a release still runs"), 0u);
  EXPECT_EQ(capture.log.Count("meetingcore::PointerReleaseUtil::Wait()\n"), 1u);
}

// Tasks the stopping main thread runs while it waits may call into the utility again:
// a second stop returns at once, a new release is refused (the caller keeps it), and a
// new wait handle does not take the stop record's place.
TEST(PointerRelease, TasksRunDuringTheStopMayStopReleaseOrWaitAgain) {
  BusLogCapture capture;
  std::unique_ptr<platform::MainLoop> loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
  loop->RunUntilIdle();
  PointerReleaseUtil util(2000, loop.get());
  ASSERT_TRUE(util.Start());
  CountedComponent component, refused;
  std::atomic<bool> nestedStop{false}, nestedRelease{true};
  ASSERT_TRUE(util.ReleaseComoponentPointerLater(&component, [&](IUnknown* p) {
    std::promise<void> done;
    std::future<void> doneFuture = done.get_future();
    loop->Post([&] {
      nestedStop = util.OnDestroy();
      nestedRelease = util.ReleaseComoponentPointerLater(&refused, nullptr);
      util.WillWait();
      done.set_value();
    });
    doneFuture.wait_for(std::chrono::seconds(5));
    p->Release();
  }));
  EXPECT_TRUE(util.OnDestroy());
  EXPECT_TRUE(nestedStop.load());
  EXPECT_FALSE(nestedRelease.load());
  EXPECT_EQ(component.releases.load(), 1);
  EXPECT_EQ(refused.releases.load(), 0);
  EXPECT_EQ(capture.log.CountContaining("a release still runs"), 0u);
}

TEST(PointerRelease, EveryAcceptedReleaseRunsWhenDestroyRacesWithPosters) {
  // Posters keep queueing while OnDestroy stops the thread: whatever was accepted must
  // run before OnDestroy returns, nothing may slip in behind the stop.
  for (int round = 0; round < 100; ++round) {
    PointerReleaseUtil util;
    ASSERT_TRUE(util.Start());
    CountedComponent component;
    std::atomic<int> accepted{0};
    std::atomic<bool> destroyed{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
      posters.emplace_back([&] {
        while (!destroyed.load())
          if (util.ReleaseComoponentPointerLater(&component, nullptr)) ++accepted;
      });
    while (accepted.load() < 20) std::this_thread::yield();
    util.OnDestroy();
    const int releasedAtDestroy = component.releases.load();
    destroyed = true;
    for (auto& poster : posters) poster.join();
    ASSERT_EQ(releasedAtDestroy, accepted.load()) << "round " << round;
  }
}

TEST(PointerRelease, FullQueueAnswersFalseAndLeavesThePointerToTheCaller) {
  PointerReleaseUtil util;
  ASSERT_TRUE(util.Start());
  CountedComponent component;
  std::mutex gate;
  gate.lock();
  std::atomic<bool> holding{false};
  ASSERT_TRUE(util.ReleaseComoponentPointerLater(&component, [&](IUnknown*) {
    holding = true;
    std::lock_guard<std::mutex> wait(gate);
  }));
  while (!holding.load()) std::this_thread::yield();
  for (uint32_t i = 0; i < PointerReleaseUtil::kQueueCapacity; ++i)
    ASSERT_TRUE(util.ReleaseComoponentPointerLater(&component, nullptr));
  EXPECT_FALSE(util.ReleaseComoponentPointerLater(&component, nullptr));
  gate.unlock();
  util.OnDestroy();
  EXPECT_EQ(component.releases.load(), int(PointerReleaseUtil::kQueueCapacity));
}

TEST(PointerRelease, DestroyWaitsForABlockedReleaseOnlySoLongAndTheThreadEndsLater) {
  BusLogCapture capture;
  PointerReleaseUtil util(200);
  ASSERT_TRUE(util.Start());
  CountedComponent blocked, behind;
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  ASSERT_TRUE(util.ReleaseComoponentPointerLater(&blocked, [opened](IUnknown* p) {
    opened.wait();
    p->Release();
  }));
  ASSERT_TRUE(util.ReleaseComoponentPointerLater(&behind, nullptr));
  // Bounded on the test's side too: a destroy that waited for the release would only end
  // once the gate opens.
  std::future<void> destroyed = std::async(std::launch::async, [&] { util.OnDestroy(); });
  const bool returned = destroyed.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  gate.set_value();
  destroyed.wait();
  ASSERT_TRUE(returned) << "OnDestroy waited for a release that does not end";
  EXPECT_TRUE(capture.log.WaitFor(
      "PointerReleaseUtil::OnDestroy a release still runs after 200 ms, the thread ends by itself.\n", 1000));
  EXPECT_FALSE(util.ReleaseComoponentPointerLater(&behind, nullptr)) << "stopping";
  // The thread carries out what was queued and ends; then it can start again.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool restarted = false;
  while (!(restarted = util.Start()) && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  ASSERT_TRUE(restarted);
  EXPECT_EQ(blocked.releases.load(), 1);
  EXPECT_EQ(behind.releases.load(), 1);
  EXPECT_TRUE(util.ReleaseComoponentPointerLater(&behind, nullptr));
  util.OnDestroy();
  EXPECT_EQ(behind.releases.load(), 2);
}

TEST(JoinStages, EndOnlyWhatBeganAndStampBothEnds) {
  JoinStageStat stages;
  stages.EndStage(JoinStageStat::kFrontUser, 0);
  EXPECT_FALSE(stages.GetStage(JoinStageStat::kFrontUser, nullptr));
  stages.BeginStage(JoinStageStat::kFrontUser);
  EXPECT_FALSE(stages.IsEnded(JoinStageStat::kFrontUser));
  stages.EndStage(JoinStageStat::kFrontUser, -3);
  JoinStageStat::StageRecord record;
  ASSERT_TRUE(stages.GetStage(JoinStageStat::kFrontUser, &record));
  EXPECT_EQ(record.result, -3);
  EXPECT_GE(record.end.sec, record.start.sec);
  EXPECT_TRUE(stages.IsEnded(JoinStageStat::kFrontUser));
  stages.BeginStage(JoinStageStat::kFrontUser);  // begun again: the end is cleared
  EXPECT_FALSE(stages.IsEnded(JoinStageStat::kFrontUser));
  EXPECT_STREQ(JoinStageStat::kNames[JoinStageStat::kWhiteboard], "whieteboard");
}

}  // namespace
