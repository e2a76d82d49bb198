// The pollings the terminal runs itself, on the test clock: the steps each tick
// reports, the users it skips, stopping and changing a polling, the list, an observer
// that waits for the worker, and updates from another thread while the worker ticks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "tests/winmeetingcore/MeetingDataKit.h"
#include "tests/winmeetingcore/PumpKit.h"
#include "windows/client/meetingcore/MeetingLocalVideoPolling.h"

namespace wincoretest {
namespace {

using meetingcore::MeetingLocalVideoPolling;
using meetingcore::VideoPollingParam;
using meetingcore::VideoPollingState;

constexpr uint32_t kA = 101, kB = 102, kC = 103;

// Bounded on the real clock: a waiting test fails instead of hanging.
bool WaitForPolling(const std::function<bool()>& done, int seconds = 10) {
  // steady_clock is separate from the platform clock the fixture freezes, so this deadline still
  // arrives while the polling's own time stands still.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Turns each report into text that can be compared as a list: "4:1:101->102" is polling 4,
// operation 1 (a step), current user 101, next user 102. Operation 2 is the report of a stop.
struct Recorder : meetingcore::IMeetingLocalVideoPollingNotify {
  void OnVideoPollingList(const std::list<VideoPollingParam>& pollings) override {
    std::lock_guard<std::mutex> hold(mutex);
    std::string ids;
    for (const VideoPollingParam& p : pollings) ids += (ids.empty() ? "" : ",") + std::to_string(p.bPollingID);
    lists.push_back("[" + ids + "]");
  }
  void OnVideoPollingState(const VideoPollingState& s) override {
    {
      std::lock_guard<std::mutex> hold(mutex);
      states.push_back(std::to_string(s.bPollingID) + ":" + std::to_string(s.nOperation) + ":" +
                       std::to_string(s.dwCurUserID) + "->" + std::to_string(s.dwNextUserID));
    }
    // Called after the lock is released, so the callback may take the recorded states or wait for
    // another thread without blocking this recorder.
    if (onState) onState(s);
  }
  std::vector<std::string> TakeStates() {
    std::lock_guard<std::mutex> hold(mutex);
    // Hands the list over and leaves it empty, so each check sees only the reports since the one
    // before.
    return std::exchange(states, {});
  }
  std::vector<std::string> TakeLists() {
    std::lock_guard<std::mutex> hold(mutex);
    return std::exchange(lists, {});
  }
  std::mutex mutex;
  std::vector<std::string> states, lists;
  std::function<void(const VideoPollingState&)> onState;
};

// The defaults describe a running polling: interval 2 in seconds, status 2. Status 1 means
// stopped.
VideoPollingParam Polling(uint8_t id, std::list<uint32_t> users, uint32_t interval = 2, uint8_t status = 2) {
  VideoPollingParam p;
  p.bPollingID = id;
  p.bStatus = status;
  p.bScreen = 1;
  p.bWindow = 2;
  p.nType = 1;
  p.dwInterval = interval;
  p.lsUserID = std::move(users);
  return p;
}

meetingcore::RoomUserInfo User(uint32_t id, uint8_t state = 0) {
  meetingcore::RoomUserInfo user;
  user.dwUserID = id;
  user.bUserState = state;
  return user;
}

// The polling on the main pump of the virtual main loop, which the test pumps itself,
// and a frozen process clock that the test moves.
class LocalVideoPolling : public ::testing::Test {
 protected:
  void SetUp() override {
    loop = &VirtualProcessLoop();
    loop->RunUntilIdle();
    pump = kit.Pump(kMsgPumpMain);
    host = kit.Host();
    // The pump has to be attached before Init, which refuses a detached one. The clock is frozen
    // before Init as well, so the worker does not tick until a test moves the time.
    ASSERT_TRUE(app.Attach(pump, host));
    for (uint32_t id : {kA, kB, kC}) container.users.AddUser(User(id));
    platform::FreezeClockForTest();
    polling.SetContainer(&container, &app);
    ASSERT_TRUE(polling.Init(&recorder));
  }
  void TearDown() override {
    // The polling ends first, while its pump and the frozen clock still exist. The loop then runs
    // what was already posted, before the pump it belongs to is destroyed.
    polling.Uninit();
    platform::ThawClockForTest();
    loop->RunUntilIdle();
    app.Release();
    kit.Destroy(pump);
    kit.Destroy(host);
  }

  // Moves the clock by one tick's time, waits for the worker's tick and delivers.
  void Tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      // Read before the clock moves; read afterwards, it could already include the tick and the
      // wait would run out. The worker only posts its report, so the loop has to run before the
      // recorder sees it.
      const uint32_t before = polling.TickCount();
      platform::AdvanceClockForTest(int64_t(MeetingLocalVideoPolling::kTickMs) * 1000);
      ASSERT_TRUE(WaitForPolling([&] { return polling.TickCount() > before; })) << "no tick after 500 ms";
      loop->RunUntilIdle();
    }
  }
  std::vector<std::string> StatesAfterTicks(int count) {
    Tick(count);
    return recorder.TakeStates();
  }

  PumpKit kit;
  platform::MainLoop* loop = nullptr;
  commonutil::IMsgPump* pump = nullptr;
  void* host = nullptr;
  commonutil::AppMsgPump app;
  UsersOnlyContainer container;
  Recorder recorder;
  MeetingLocalVideoPolling polling;
};

using Steps = std::vector<std::string>;

// A tick is 500 ms, so a 2 s interval is 4 ticks. The steps come at ticks 1, 5, 9 and 13, and the
// one at tick 9 wraps from the last user to the first.
TEST_F(LocalVideoPolling, StepsThroughTheUsersOneIntervalApart) {
  polling.UpdatePolling(1, Polling(4, {kA, kB, kC}));
  EXPECT_EQ(StatesAfterTicks(1), Steps{"4:1:101->102"}) << "the first tick: the time left starts at 0";
  EXPECT_EQ(StatesAfterTicks(3), Steps{}) << "2 s interval: three ticks of nothing";
  EXPECT_EQ(StatesAfterTicks(1), Steps{"4:1:102->103"});
  EXPECT_EQ(StatesAfterTicks(4), Steps{"4:1:103->101"});
  EXPECT_EQ(StatesAfterTicks(4), Steps{"4:1:101->102"});
}

TEST_F(LocalVideoPolling, SkipsUsersTheMeetingDoesNotHaveOrWhoseStateIsOne) {
  struct Case {
    const char* name;
    std::function<void(meetingcore::MeetingUserManager&)> change;
  };
  const Case cases[] = {
      {"B unknown", [](meetingcore::MeetingUserManager& users) { users.RemoveUser(kB); }},
      {"B in user state 1", [](meetingcore::MeetingUserManager& users) { users.ModifyUser(kB, User(kB, 1)); }},
  };
  uint8_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the full set of users and a new polling id, so neither the user change
    // nor the position of the previous case carries over.
    container.users.Clear();
    for (uint32_t user : {kA, kB, kC}) container.users.AddUser(User(user));
    c.change(container.users);
    polling.UpdatePolling(1, Polling(id, {kA, kB, kC}, 1));
    const std::string prefix = std::to_string(id) + ":1:";
    EXPECT_EQ(StatesAfterTicks(1), Steps{prefix + "101->102"}) << "the first pair is not looked up";
    // With B out, the step two ticks later goes on from C: 103->101 instead of 102->103.
    EXPECT_EQ(StatesAfterTicks(2), Steps{prefix + "103->101"});
    // Removing the polling causes one more report, at the next tick. It is taken and dropped here
    // so that it does not turn up in the next case.
    polling.UpdatePolling(3, Polling(id, {}));
    Tick();
    recorder.TakeStates();
    ++id;
  }
}

// The first argument of UpdatePolling is the kind of update: 1 adds, 2 changes, 3 removes, and
// others are ignored. Polling 1 has nobody to move on to and so reports nothing, yet it is not
// stopped and the list still names it.
TEST_F(LocalVideoPolling, OneUserNeverReportsAndStoppedOrUnknownPollingsDoNotMove) {
  polling.UpdatePolling(1, Polling(1, {kA}, 1));
  polling.UpdatePolling(1, Polling(2, {kA, kB}, 1, 1));  // defined, stopped: no state
  polling.UpdatePolling(2, Polling(9, {kA, kB}, 1));     // no definition: nothing
  polling.UpdatePolling(7, Polling(3, {kA, kB}, 1));     // no such type
  EXPECT_EQ(StatesAfterTicks(4), Steps{});
  polling.PostPollingMessage();
  loop->RunUntilIdle();
  EXPECT_EQ(recorder.TakeLists(), Steps{"[1]"});
}

TEST_F(LocalVideoPolling, StopReportsOnceThenThePollingIsGoneFromTheList) {
  polling.UpdatePolling(1, Polling(5, {kA, kB, kC}));
  polling.UpdatePolling(1, Polling(6, {kB, kC}));
  EXPECT_EQ(StatesAfterTicks(1), (Steps{"5:1:101->102", "6:1:102->103"}));
  polling.UpdatePolling(3, Polling(5, {}));
  // The stop repeats the pair last reported, 101->102, with operation 2. Polling 6 is not
  // disturbed: it stepped at tick 1 and steps again at tick 5, within the next four ticks.
  EXPECT_EQ(StatesAfterTicks(1), Steps{"5:2:101->102"});
  EXPECT_EQ(StatesAfterTicks(4), Steps{"6:1:103->102"});
  polling.PostPollingMessage();
  loop->RunUntilIdle();
  EXPECT_EQ(recorder.TakeLists(), Steps{"[6]"});
  // A change to status 1 ends a polling like a removal does: one report with the last pair,
  // nothing at the second tick, and no place in the list.
  polling.UpdatePolling(2, Polling(6, {kB, kC}, 2, 1));  // changed to stopped
  EXPECT_EQ(StatesAfterTicks(2), Steps{"6:2:103->102"});
  polling.PostPollingMessage();
  loop->RunUntilIdle();
  EXPECT_EQ(recorder.TakeLists(), Steps{"[]"});
}

TEST_F(LocalVideoPolling, ChangeWithTheSameStatusKeepsThePosition) {
  polling.UpdatePolling(1, Polling(2, {kA, kB, kC}, 2));
  EXPECT_EQ(StatesAfterTicks(1), Steps{"2:1:101->102"});
  // The shorter interval does not cut the current wait. The step of tick 1 set 4 ticks, so the
  // next comes at tick 5, and from there 1 s means 2 ticks.
  polling.UpdatePolling(2, Polling(2, {kA, kB, kC}, 1));
  EXPECT_EQ(StatesAfterTicks(3), Steps{}) << "the running interval is kept";
  EXPECT_EQ(StatesAfterTicks(1), Steps{"2:1:102->103"}) << "not back to the first user";
  polling.UpdatePolling(1, Polling(2, {kA, kB, kC}, 1));
  EXPECT_EQ(StatesAfterTicks(1), Steps{}) << "adding again keeps the running state";
  EXPECT_EQ(StatesAfterTicks(1), Steps{"2:1:103->101"}) << "the new interval from the step after the change";
}

TEST_F(LocalVideoPolling, ListsThePollingsNotStoppedEvenWhenNone) {
  polling.PostPollingMessage();
  loop->RunUntilIdle();
  EXPECT_EQ(recorder.TakeLists(), Steps{"[]"});
  // Added as 3, 1, 2 and listed by id. Status 0 is listed like status 2, and only status 1 leaves
  // a polling out.
  polling.UpdatePolling(1, Polling(3, {kA, kB}, 1, 2));
  polling.UpdatePolling(1, Polling(1, {kA, kB}, 1, 0));
  polling.UpdatePolling(1, Polling(2, {kA, kB}, 1, 1));
  polling.PostPollingMessage();
  loop->RunUntilIdle();
  EXPECT_EQ(recorder.TakeLists(), Steps{"[1,3]"});
}

TEST_F(LocalVideoPolling, AnObserverMayWaitForTheWorkersNextTick) {
  bool ticked = false, first = true;
  recorder.onState = [&](const VideoPollingState&) {
    // Only the first report waits. The tick forced from inside the callback can bring another
    // report, which must return at once.
    if (!std::exchange(first, false)) return;
    const uint32_t before = polling.TickCount();
    platform::AdvanceClockForTest(int64_t(MeetingLocalVideoPolling::kTickMs) * 1000);
    // The worker's tick takes the object's lock: it must not be held while we wait.
    ticked = WaitForPolling([&] { return polling.TickCount() > before; }, 5);
  };
  polling.UpdatePolling(1, Polling(1, {kA, kB}, 1));
  Tick();
  EXPECT_TRUE(ticked);
}

TEST_F(LocalVideoPolling, TwoTicksBeforeThePumpRunsReportTheLatestStepOnce) {
  polling.UpdatePolling(1, Polling(1, {kA, kB, kC}, 0));  // no interval: a step at every tick
  // Tick() is not used because it runs the loop after every tick, and here both reports have to be
  // waiting in the pump together. The state is read at delivery, so the first message tells
  // 102->103 and the second finds nothing new.
  for (int i = 0; i < 2; ++i) {
    const uint32_t before = polling.TickCount();
    platform::AdvanceClockForTest(int64_t(MeetingLocalVideoPolling::kTickMs) * 1000);
    ASSERT_TRUE(WaitForPolling([&] { return polling.TickCount() > before; })) << "no tick after 500 ms";
  }
  loop->RunUntilIdle();  // two 1008s
  EXPECT_EQ(recorder.TakeStates(), Steps{"1:1:102->103"}) << "the first step was lost, the second told once";
}

TEST_F(LocalVideoPolling, AnObserverThatEndsThePollingGetsNoFurtherReport) {
  // Both pollings step in the same tick, and the first report ends the object from inside its own
  // callback. TearDown calls Uninit again, so a second call has to be harmless.
  recorder.onState = [&](const VideoPollingState&) { polling.Uninit(); };
  polling.UpdatePolling(1, Polling(1, {kA, kB}, 1));
  polling.UpdatePolling(1, Polling(2, {kB, kC}, 1));
  Tick();
  EXPECT_EQ(recorder.TakeStates(), Steps{"1:1:101->102"}) << "the second report went to an observer that left";
}

TEST(LocalVideoPollingInit, RefusesWithoutObserverOrPump) {
  UsersOnlyContainer container;
  Recorder recorder;
  MeetingLocalVideoPolling withoutPump;
  EXPECT_FALSE(withoutPump.Init(&recorder));
  // An update on an object whose Init was refused has to return normally.
  withoutPump.UpdatePolling(1, Polling(1, {kA, kB}));
  commonutil::AppMsgPump detached;
  MeetingLocalVideoPolling pumpWithoutPump;
  pumpWithoutPump.SetContainer(&container, &detached);
  EXPECT_FALSE(pumpWithoutPump.Init(&recorder));
  EXPECT_FALSE(pumpWithoutPump.Init(nullptr));
}

// Updates and list requests from one thread while the worker ticks and the pump's own
// thread delivers the reports.
TEST(LocalVideoPollingThreads, UpdatesWhileTheWorkerTicks) {
  PumpKit kit;
  commonutil::IMsgPump* pump = kit.Pump(kMsgPumpThread);
  commonutil::AppMsgPump app;
  ASSERT_TRUE(app.Attach(pump, nullptr));
  UsersOnlyContainer container;
  for (uint32_t id : {kA, kB, kC}) container.users.AddUser(User(id));
  Recorder recorder;
  // Atomic because the callback counts on the pump's thread while the test reads the value on its
  // own.
  std::atomic<int> reports{0};
  recorder.onState = [&](const VideoPollingState&) { ++reports; };
  platform::FreezeClockForTest();
  {
    // The inner scope destroys the polling before the clock is thawed and the pump it posts to is
    // released.
    MeetingLocalVideoPolling polling;
    polling.SetContainer(&container, &app);
    ASSERT_TRUE(polling.Init(&recorder));
    std::atomic<bool> stop{false};
    std::thread updates([&] {
      for (int round = 0; !stop.load(); ++round) {
        // Ids repeat every 4 rounds and kinds every 3, so 12 rounds cover each pairing. Ids 1 and
        // 3 come with status 2 and ids 0 and 2 with status 1. Interval 0 makes a running polling
        // step at every tick.
        const uint8_t id = uint8_t(round % 4);
        polling.UpdatePolling(1 + round % 3, Polling(id, {kA, kB, kC}, 0, uint8_t(1 + round % 2)));
        if (round % 7 == 0) polling.PostPollingMessage();
        container.users.ModifyUser(kB, User(kB, uint8_t(round % 2)));
        std::this_thread::yield();
      }
    });
    for (int tick = 0; tick < 40; ++tick) {
      const uint32_t before = polling.TickCount();
      platform::AdvanceClockForTest(500 * 1000);
      if (!WaitForPolling([&] { return polling.TickCount() > before; })) {
        // Not an ASSERT: returning here would destroy a std::thread that is still joinable, which
        // ends the whole process.
        ADD_FAILURE() << "no tick after 500 ms";
        break;
      }
    }
    stop = true;
    // Joined before Uninit, so no update is under way while the polling is taken down.
    updates.join();
    polling.Uninit();
  }
  platform::ThawClockForTest();
  EXPECT_GT(reports.load(), 0);
  app.Release();
  kit.Destroy(pump);
}

}  // namespace
}  // namespace wincoretest
