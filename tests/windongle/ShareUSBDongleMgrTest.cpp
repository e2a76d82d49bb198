// The dongle manager over the kit's "AVEnv": dongle numbering, the events it tells, the
// render bindings and the refusals without a device manager.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/FakeComponents.h"
#include "tests/support/FrameworkInHome.h"
#include "windows/client/shell/ShareUSBDongleMgrImp.h"

namespace {

// Runs the dongle manager against a fake device manager and compares both directions of traffic.
// Events raised on the fake environment pass through the manager, which turns device handles into
// dongle numbers, and end in a recording notify as event, number and kind. Calls made on the
// manager come out as text lines in the kit's trace. Events arrive on the environment's thread, so
// a test waits for it to go idle before reading what was recorded.
struct Told {
  uint32_t event, number, kind;
  bool operator==(const Told& other) const {
    return event == other.event && number == other.number && kind == other.kind;
  }
};

class RecordingNotify final : public IShareUSBDongleNotify {
 public:
  // Called from the device manager's thread while the test thread may be reading, hence the lock.
  void OnEvent(uint32_t event, uint32_t number, uint32_t kind) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_told.push_back({event, number, kind});
  }
  // Returns a copy made under the lock, so the caller can walk it while further events are being
  // recorded.
  std::vector<Told> Told_() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_told;
  }

 private:
  std::mutex m_lock;
  std::vector<Told> m_told;
};

class DongleManager : public ::testing::Test {
 protected:
  // The flag is set in the constructor so that it is in place before SetUp creates the framework
  // and initialises the manager.
  DongleManager() { kit.dongleAVEnv = true; }
  void SetUp() override {
    framework = std::make_unique<testsupport::FrameworkInHome>();
    ASSERT_NE(framework->factory(), nullptr);
    ASSERT_TRUE(manager.Init(framework->factory()));
    env = kit.DongleAVEnv();
    ASSERT_NE(env, nullptr);
    manager.SetNotify(&notify);
  }
  // Runs before any member is destroyed, so the manager holds no pointer to the notify once
  // teardown of the fixture begins.
  void TearDown() override { manager.SetNotify(nullptr); }

  // Declared first and therefore destroyed last, after the framework and the manager that use its
  // components.
  testsupport::FakeComponents kit;
  std::unique_ptr<testsupport::FrameworkInHome> framework;
  RecordingNotify notify;
  testsupport::FakeDongleAVEnv* env = nullptr;
  // Declared last: gone before the kit's environment.
  ShareUSBDongleMgrImp manager;
};

TEST_F(DongleManager, InitSetsUpTheDeviceManagerAndSetNotifyRegistersTheEventCallback) {
  EXPECT_EQ(kit.Trace().CallsOf("AVEnv."),
            (std::vector<std::string>{"AVEnv.Setup(202)", "AVEnv.SetEventNotify(5,16384)"}));
  EXPECT_EQ(kit.StillHeld(), std::vector<std::string>{"AVEnvx1"}) << "the manager keeps one reference";
}

// Handle 70 becomes dongle 1 and 71 becomes dongle 2. When 70 leaves, its number is retired, so 72
// becomes 3. Events 4103 and 4104 are told as 4101 and 4102 with kind 1, where the plain pair
// carries kind 2. Handle 99 never arrived, so its departure is told with number 0.
TEST_F(DongleManager, NumbersDonglesInArrivalOrderAndNeverReusesANumber) {
  struct Raised {
    uint32_t event, handle;
  } raised[] = {{4101, 70}, {4103, 71}, {4102, 70}, {4101, 72}, {4104, 99}, {4104, 71}, {4097, 5}, {4105, 0}};
  for (const Raised& r : raised) env->RaiseEvent(r.event, r.handle);
  // Delivery is asynchronous; without the wait the list could be compared before the last events
  // were recorded.
  env->WaitIdle();
  const std::vector<Told> expected = {
      {4101, 1, 2},  // kind 2 arrived
      {4101, 2, 1},  // kind 1 arrived (4103)
      {4102, 1, 2},  // the first left
      {4101, 3, 2},  // a new arrival: 3, not 1
      {4102, 0, 1},  // an unknown handle
      {4102, 2, 1},  // kind 1 left (4104)
      {4097, 0, 0},  // other states pass as they are
      {4105, 0, 0},
  };
  EXPECT_EQ(notify.Told_(), expected);
}

TEST_F(DongleManager, NoEventReachesANotifyOnceSetNotifyNullReturns) {
  env->RaiseEvent(4101, 1);
  env->WaitIdle();
  manager.SetNotify(nullptr);
  // This event is raised after the notify was taken away. Waiting for idle gives it time to be
  // delivered, so the count of 1 is not just an early look.
  env->RaiseEvent(4101, 2);
  env->WaitIdle();
  EXPECT_EQ(notify.Told_().size(), 1u) << "nothing after the notify is gone";
}

TEST_F(DongleManager, ARenderIsBoundOnceAndRemovedOnlyWhereOneIsBound) {
  env->RaiseEvent(4101, 70);
  env->WaitIdle();
  // A made-up window value that only has to travel through unchanged: 0x1234 appears as 4660 in
  // the trace.
  void* window = reinterpret_cast<void*>(uintptr_t(0x1234));
  // Drops the calls made by the fixture's setup, so the comparison below sees just those of
  // AddLocalRender.
  kit.Trace().Clear();
  const uint32_t id = manager.AddLocalRender(1, window, 3);
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(manager.HasLocalRender(1));
  // The manager is given dongle number 1 but the device manager gets handle 70, the one that
  // number stands for. The render record has to be set before the render is added.
  EXPECT_EQ(kit.Trace().CallsOf("AVEnv."),
            (std::vector<std::string>{"AVEnv.SetRenderParam(0,param)", "AVEnv.AddRender(70,0,4660,3)"}));
  kit.Trace().Clear();
  EXPECT_EQ(manager.AddLocalRender(1, window, 3), 0u) << "a second render of the same dongle";
  EXPECT_FALSE(manager.RemoveLocalRender(2)) << "no render bound";
  EXPECT_TRUE(kit.Trace().CallsOf("AVEnv.").empty()) << "nothing asked of the device manager";
  EXPECT_TRUE(manager.RemoveLocalRender(1));
  EXPECT_FALSE(manager.HasLocalRender(1));
  // Removal goes by the render id that AddLocalRender returned, not by dongle number or handle.
  EXPECT_EQ(kit.Trace().CallsOf("AVEnv."), std::vector<std::string>{"AVEnv.RemoveRender(" + std::to_string(id) + ")"});
}

TEST_F(DongleManager, TheRenderRecordHoldsTheDongleVideoFormat) {
  // No dongle has arrived here and the returned id is not checked; the test is about the record
  // that was handed over.
  manager.AddLocalRender(1, nullptr, 0);
  const std::vector<uint32_t> words = env->RenderParam();
  ASSERT_EQ(words.size(), 52u);
  // The record is compared as 52 words with zero as the default, so a value written to a wrong
  // position fails the test just like a missing one.
  std::vector<uint32_t> expected(52, 0);
  expected[2] = 1920;
  expected[3] = 1080;
  expected[4] = 30;
  expected[15] = 60;
  expected[35] = 3072000;
  EXPECT_EQ(words, expected);
}

TEST_F(DongleManager, PairingAndScreenShareReachTheDeviceManager) {
  EXPECT_TRUE(manager.MakePair(2437, "qvt_abcd", "12345678", "10.42.0.1"));
  // MakePair returns before the pairing is necessarily seen by the environment, so the test waits
  // for one to be recorded before reading it.
  ASSERT_TRUE(env->WaitPairings(1, 5000));
  // The frequency is the first argument of MakePair but the last text recorded, as a decimal
  // string.
  EXPECT_EQ(env->Pairings()[0], (std::vector<std::string>{"qvt_abcd", "12345678", "10.42.0.1", "2437"}));
  EXPECT_TRUE(manager.StartScreenShare(7));
  EXPECT_TRUE(manager.StopScreenShare(8));
  // The prefix also matches the Setup and SetEventNotify lines from the fixture, which is why only
  // the last two entries are compared.
  const auto calls = kit.Trace().CallsOf("AVEnv.S");
  EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
            (std::vector<std::string>{"AVEnv.StartScreenShare(7)", "AVEnv.StopScreenShare(8)"}));
}

// Renders on the UI thread while the device manager's thread tells arrivals and
// departures: ThreadSanitizer sees the maps guarded.
TEST_F(DongleManager, EventsDuringRendersKeepTheMapsConsistent) {
  std::atomic<bool> done{false};
  std::thread ui([&] {
    for (int round = 0; round < 200; ++round) {
      // Cycles through dongle numbers 1 to 5. The results are ignored because whether a number has
      // arrived yet depends on how the threads interleave.
      const int number = round % 5 + 1;
      manager.AddLocalRender(number, nullptr, 0);
      manager.HasLocalRender(number);
      manager.RemoveLocalRender(number);
    }
    done = true;
  });
  // Even i is an arrival and odd i the departure of the same handle: 0 and 1 use handle 0, 2 and 3
  // use handle 1. That makes 100 arrivals, each followed by its departure.
  for (uint32_t i = 0; i < 200; ++i) env->RaiseEvent(i % 2 ? 4102 : 4101, i / 2);
  // Both threads have finished producing work after this, so the idle wait below covers the last
  // event.
  ui.join();
  env->WaitIdle();
  EXPECT_TRUE(done.load());
  uint32_t arrivals = 0;
  for (const Told& told : notify.Told_())
    if (told.event == 4101) {
      // Counts up while checking, so the arrivals must carry 1, 2, 3 and so on in the order they
      // were told, without gaps or repeats.
      EXPECT_EQ(told.number, ++arrivals);
    }
  EXPECT_EQ(arrivals, 100u);
}

TEST(DongleManagerWithoutDongles, TheLandedEnvironmentAnswersNoDeviceManagerSoAllButSetNotifyIsRefused) {
  testsupport::FakeComponents kit;  // no dongle environment
  testsupport::FrameworkInHome framework;
  ASSERT_NE(framework.factory(), nullptr);
  ShareUSBDongleMgrImp manager;
  EXPECT_FALSE(manager.Init(framework.factory()));
  EXPECT_FALSE(manager.Init(nullptr));
  RecordingNotify notify;
  // Accepted without a device manager: there is no result to check, it just must not fail. The
  // calls after it are refused by false or by id 0.
  manager.SetNotify(&notify);
  EXPECT_FALSE(manager.InitAudio(nullptr));
  EXPECT_FALSE(manager.MakePair(1, "a", "b", "c"));
  EXPECT_EQ(manager.AddLocalRender(1, nullptr, 0), 0u);
  EXPECT_FALSE(manager.RemoveLocalRender(1));
  EXPECT_FALSE(manager.HasLocalRender(1));
  EXPECT_FALSE(manager.StartScreenShare(1));
  EXPECT_FALSE(manager.StopScreenShare(1));
  // The notify is declared after the manager and so destroyed before it; clearing it first leaves
  // the manager no pointer to a dead object.
  manager.SetNotify(nullptr);
}

}  // namespace
