// The shell's meeting frames and modules, its observer and its hidden-window messages,
// over the headless UI framework stand-in.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/support/FakeHttpServer.h"
#include "tests/support/SilentListener.h"
#include "tests/winshell/ShellKit.h"
#include "windows/client/shell/CrashFilter.h"

namespace shelltest {
namespace {

using KQAppFrames = ShellFixture;

TEST_F(KQAppFrames, SecondStartOfTheFrontFrameOnlyStartsItAgain) {
  shell->StartMeetingFront(L"");
  shell->StartMeetingFront(L"room=801");
  const auto calls = Calls();
  EXPECT_EQ(CountOf(calls, "front.Create 3"), 1u) << ::testing::PrintToString(calls);
  EXPECT_EQ(CountOf(calls, "front.Init null"), 1u);
  EXPECT_EQ(CountOf(calls, "front.Start"), 2u);
}

TEST_F(KQAppFrames, EndingAGroupMeetingRestoresTheMainMeetingWithoutTheFrontFrame) {
  shell->StartMeetingFront(L"");
  FakeMeeting main;
  FakeMeeting group(&main);
  ASSERT_TRUE(shell->StartMeetingInside(true, &main));
  ASSERT_TRUE(shell->StartMeetingInside(false, &group));
  ASSERT_EQ(shell->InsideFrameCount(), 2u);
  uistandins::ClearRecordedCalls();
  uiframework::MeetingParam ended(&group);
  shell->UpdateModuleState(KQAppNotificationCenter::kInsideFrame, 9, 2, &ended);
  loop.RunUntilIdle();
  const auto calls = Calls();
  EXPECT_EQ(calls, (std::vector<std::string>{"inside.Uninit", "framework.ReleaseModule", "inside.Restore"}));
  EXPECT_EQ(shell->InsideFrameCount(), 1u);
  EXPECT_TRUE(core->Calls().empty()) << "the group meeting's application is the core's to end";
}

// An ended main meeting's application goes even when no other frame is left.
TEST_F(KQAppFrames, EndingTheMainMeetingDestroysItsApplicationAndShowsTheFrontFrame) {
  shell->StartMeetingFront(L"");
  FakeMeeting main;
  ASSERT_TRUE(shell->StartMeetingInside(true, &main));
  uiframework::MeetingParam ended(&main);
  shell->UpdateModuleState(KQAppNotificationCenter::kInsideFrame, 9, 2, &ended);
  loop.RunUntilIdle();
  EXPECT_EQ(core->Calls(), std::vector<std::string>{"DestroyMeeting"});
  EXPECT_EQ(CountOf(Calls(), "front.Show"), 1u);
  EXPECT_EQ(shell->InsideFrameCount(), 0u);
}

TEST_F(KQAppFrames, LogoutAndMeetingEndLoadNoModulesWhileLoginLoadsTheConfiguredOnes) {
  TearDown();
  MakeShell("modules 1 2\nmodules 2 1\n");
  uiframework::KQNotificationCenter* front = ModuleInterface(KQAppNotificationCenter::kFrontFrame);
  FakeMeeting meeting;
  uiframework::MeetingParam param(&meeting);
  front->PostNotification(L"KQNotify.User.Logout", &param);
  front->PostNotification(L"KQNotify.Meeting.End", &param);
  Settle();
  EXPECT_EQ(shell->OtherModuleCount(), 0u);
  front->PostNotification(L"KQNotify.User.Login", &param);
  front->PostNotification(L"KQNotify.Meeting.Started", &param);
  Settle();
  EXPECT_EQ(shell->OtherModuleCount(), 3u);
  const auto calls = Calls();
  EXPECT_EQ(CountOf(calls, "module.1.1.Create 5"), 2u) << ::testing::PrintToString(calls);
  EXPECT_EQ(CountOf(calls, "module.2.2.Init meeting"), 1u);
}

TEST_F(KQAppFrames, ParametersOfAnotherTypeDoNothing) {
  shell->StartMeetingFront(L"");
  shell->InitMeetingDiagnosis();
  uistandins::ClearRecordedCalls();
  uiframework::IntParam notAMeeting(1);
  shell->UpdateModuleState(KQAppNotificationCenter::kFrontFrame, 3, 1, &notAMeeting);
  shell->UpdateModuleState(KQAppNotificationCenter::kInsideFrame, 4, 2, &notAMeeting);
  uiframework::KQNotificationCenter* diagnosis = ModuleInterface(KQAppNotificationCenter::kDiagnosis);
  FakeMeeting meeting;
  uiframework::MeetingParam wrong(&meeting);
  diagnosis->PostNotification(L"KQNotify.Show.Diagnosis", &wrong);
  diagnosis->PostNotification(L"KQNotify.Meeting.Init", &notAMeeting);
  Settle();
  EXPECT_EQ(shell->InsideFrameCount(), 0u);
  EXPECT_TRUE(Calls().empty()) << ::testing::PrintToString(Calls());
  // The right type does reach the diagnosis module.
  uiframework::ShowDiagnosisParam right(nullptr, true, uiframework::DiagnosisType(7), 12);
  diagnosis->PostNotification(L"KQNotify.Show.Diagnosis", &right);
  Settle();
  EXPECT_EQ(Calls(), std::vector<std::string>{"diagnosis.Show 1 2 7 12"});
}

TEST_F(KQAppFrames, OnlyTheDiagnosisModuleStartsTheLinkTest) {
  uiframework::IntParam code(0);
  ModuleInterface(KQAppNotificationCenter::kFrontFrame)->PostNotification(L"KQNotify.Network.Test", nullptr);
  shell->ShellNotify()->PostNotification(L"KQNotify.Network.Test", &code);
  Settle();
  EXPECT_EQ(shell->LinkTestsStarted(), 0);
  ModuleInterface(KQAppNotificationCenter::kDiagnosis)->PostNotification(L"KQNotify.Network.Test", nullptr);
  Settle();
  EXPECT_EQ(shell->LinkTestsStarted(), 1);
}

// "KQNotify.Network.Test" codes as a module sees them.
class LinkTestCodes final : public uiframework::KQNotificationObserver {
 public:
  void OnNotification(uiframework::KQNotice* notice) override {
    auto* code = dynamic_cast<uiframework::IntParam*>(notice->param);
    if (!code) return;
    std::lock_guard<std::mutex> hold(m_lock);
    m_codes.push_back(code->Get<0>());
    m_changed.notify_all();
  }
  std::vector<int> WaitFor(size_t count) {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait_for(hold, std::chrono::seconds(20), [&] { return m_codes.size() >= count; });
    return m_codes;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<int> m_codes;
};

class LinkTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    ModuleInterface(KQAppNotificationCenter::kOtherModule)->AddObserver(&codes, L"KQNotify.Network.Test");
  }
  void Start(const std::string& configHome) {
    ASSERT_TRUE(UMSAgent::OnAppStart("d", "k", "p", "v", nullptr));
    UMSAgent::SetHomePageUrl("", configHome.c_str(), "");
  }
  void Ask() { ModuleInterface(KQAppNotificationCenter::kDiagnosis)->PostNotification(L"KQNotify.Network.Test", nullptr); }

  LinkTestCodes codes;
};

TEST_F(LinkTest, TheConfigurationHomesAnswerReachesTheModules) {
  testsupport::FakeHttpServer home;
  ASSERT_TRUE(home.Listening());
  home.OnPath("/config", {testsupport::HttpScriptedReply{}, testsupport::HttpScriptedReply{503, {}, "", 0, false}});
  Start(home.Url("/config"));
  Ask();
  EXPECT_EQ(codes.WaitFor(1), std::vector<int>{200});
  Ask();
  EXPECT_EQ(codes.WaitFor(2), (std::vector<int>{200, 503}));
  UMSAgent::SetHomePageUrl("", "", "");
  Ask();
  EXPECT_EQ(codes.WaitFor(3), (std::vector<int>{200, 503, 0})) << "no configuration home: no answer";
  EXPECT_EQ(shell->LinkTestsStarted(), 3);
}

// A configuration home that never answers holds only the agent's worker: the notice
// thread goes on delivering, and the shell's end cuts the request short.
TEST_F(LinkTest, ASilentConfigurationHomeDoesNotHoldTheNoticeThread) {
  testsupport::SilentListener silent;
  ASSERT_NE(silent.Port(), 0);
  Start("http://127.0.0.1:" + std::to_string(silent.Port()) + "/config");
  Ask();
  // Run on the notice thread, the test would have ended (no answer: 0) before the
  // notices behind it were delivered.
  Settle();
  EXPECT_EQ(shell->LinkTestsStarted(), 1);
  EXPECT_TRUE(codes.WaitFor(0).empty()) << "the request is still held";
  const auto ending = std::chrono::steady_clock::now();
  TearDown();
  EXPECT_LT(std::chrono::steady_clock::now() - ending, std::chrono::seconds(3)) << "the request was cut short";
  EXPECT_TRUE(codes.WaitFor(0).empty()) << "a released shell tells nobody";
}

// Holds the notice thread until the shell's release has released the agent (its start
// forgotten: a probe event no longer reaches the collector), starts the agent again as a
// late module might, then delivers the diagnosis module's link test on the notice thread
// as the thread would: a request the shell handles after the agent's release.
class LinkTestAfterAgentRelease final : public uiframework::KQNotificationObserver {
 public:
  LinkTestAfterAgentRelease(KQAppNotificationCenter& center, testsupport::FakeHttpServer& collect,
                            std::string configHome)
      : m_center(center), m_collect(collect), m_configHome(std::move(configHome)) {}
  void OnNotification(uiframework::KQNotice*) override {
    entered = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!released && std::chrono::steady_clock::now() < deadline) {
      const size_t before = m_collect.Requests().size();
      UMSAgent::OnPostEvent("probe");
      released = m_collect.Requests().size() == before;
    }
    if (!released) return;
    UMSAgent::OnAppStart("d", "k", "p", "v", nullptr);
    UMSAgent::SetHomePageUrl(m_collect.Url("/collect").c_str(), m_configHome.c_str(), "");
    uiframework::KQNotice test;
    test.process = KQAppNotificationCenter::kDiagnosis;
    test.notify = L"KQNotify.Network.Test";
    m_center.OnNoticeProcess(&test);
  }
  std::atomic<bool> entered{false};
  std::atomic<bool> released{false};

 private:
  KQAppNotificationCenter& m_center;
  testsupport::FakeHttpServer& m_collect;
  const std::string m_configHome;
};

// A link test asked for while the shell is being released starts no worker: nothing
// would wait for it, and it would tell a shell that is gone.
TEST_F(LinkTest, NoTestStartsOnceTheShellIsReleasing) {
  testsupport::FakeHttpServer collect, home;
  ASSERT_TRUE(collect.Listening());
  ASSERT_TRUE(home.Listening());
  ASSERT_TRUE(UMSAgent::OnAppStart("d", "k", "p", "v", nullptr));
  UMSAgent::SetHomePageUrl(collect.Url("/collect").c_str(), home.Url("/config").c_str(), "");
  LinkTestAfterAgentRelease late(shell->Center(), collect, home.Url("/config"));
  uiframework::KQNotificationCenter* other = ModuleInterface(KQAppNotificationCenter::kOtherModule);
  other->AddObserver(&late, L"Test.Hold");
  other->PostNotification(L"Test.Hold", nullptr);
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!late.entered.load() && std::chrono::steady_clock::now() < bound)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(late.entered.load()) << "the notice thread never came round";
  shell->Release();
  EXPECT_TRUE(late.released.load()) << "the agent was never released";
  EXPECT_EQ(shell->LinkTestsStarted(), 0) << "a link test started after the agent's release";
  TearDown();
  UMSAgent::Release();  // waits for any worker still running
  EXPECT_TRUE(codes.WaitFor(0).empty());
}

TEST_F(KQAppFrames, GroupMeetingLeftDoesNothingAndEnteredStartsItsFrame) {
  FakeMeeting main;
  FakeMeeting group(&main);
  shell->WindowProc(MSG_APP_GROUP_MEETING_STATE, 0, reinterpret_cast<intptr_t>(&group));
  EXPECT_EQ(shell->InsideFrameCount(), 0u);
  EXPECT_TRUE(Calls().empty());
  shell->WindowProc(MSG_APP_GROUP_MEETING_STATE, 1, reinterpret_cast<intptr_t>(&group));
  EXPECT_EQ(shell->InsideFrameCount(), 1u);
  EXPECT_EQ(CountOf(Calls(), "inside.Start 0"), 1u);
}

// The inside frame of "KQNotify.Meeting.Init" is made by the main thread, when it runs
// its loop, never by the notice thread.
TEST_F(KQAppFrames, MeetingInitMakesTheInsideFrameOnTheMainThread) {
  FakeMeeting meeting;
  uiframework::MeetingParam param(&meeting);
  ModuleInterface(KQAppNotificationCenter::kFrontFrame)->PostNotification(L"KQNotify.Meeting.Init", &param);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(shell->InsideFrameCount(), 0u) << "made while the main thread did not run its loop";
  Settle();
  EXPECT_EQ(shell->InsideFrameCount(), 1u);
  EXPECT_EQ(CountOf(Calls(), "inside.Prepare 1"), 1u);
  ModuleInterface(KQAppNotificationCenter::kFrontFrame)->PostNotification(L"KQNotify.Meeting.Uninit", &param);
  Settle();
  EXPECT_EQ(shell->InsideFrameCount(), 0u);
  EXPECT_EQ(CountOf(Calls(), "inside.Uninit"), 1u);
}

TEST_F(KQAppFrames, BreakLoopEndsTheLoopAndLeavesTheCrashFilterInPlace) {
  crashfilter::InstallCrashFilter();
  const int installs = crashfilter::InstallCount();
  shell->BreakLoop();
  EXPECT_TRUE(shell->Loop());
  EXPECT_EQ(crashfilter::InstallCount(), installs - 1);
  EXPECT_TRUE(crashfilter::Installed());
}

// A start that fails ends without the loop: Release joins the notice thread while it
// waits in a send to the window, which is refused rather than left waiting.
TEST_F(KQAppFrames, ReleaseWithoutTheLoopRefusesASendStillWaiting) {
  uiframework::AVDeviceCompletedParam completed(nullptr);
  ModuleInterface(KQAppNotificationCenter::kFrontFrame)->PostNotification(L"KQNotify.AVDevice.Completed", &completed);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (loop.PendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_NE(loop.PendingCount(), 0u) << "the notice thread never sent";
  std::atomic<bool> released{false};
  std::thread releasing([&] {
    shell->Release();
    released = true;
  });
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!released.load() && std::chrono::steady_clock::now() < bound)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool endedAlone = released.load();
  // Without the refusal the send is only let through by pumping the loop.
  while (!released.load()) loop.PumpFor(50);
  releasing.join();
  EXPECT_TRUE(endedAlone) << "Release waited on the notice thread's send";
  loop.RunUntilIdle();
  EXPECT_FALSE(shell->DevicesReady().load()) << "the refused send was handled";
}

// Modules post states and meeting notices from their threads while the main thread
// runs its loop (ThreadSanitizer watches the inside-frame map and the window).
TEST_F(KQAppFrames, MeetingNoticesAndModuleStatesFromManyThreads) {
  shell->StartMeetingFront(L"");
  constexpr int kThreads = 4;
  constexpr int kRounds = 20;
  std::vector<FakeMeeting> meetings(kThreads);
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    uiframework::KQNotificationCenter* iface = ModuleInterface(KQAppNotificationCenter::kInsideFrame);
    threads.emplace_back([&, t, iface] {
      uiframework::MeetingParam param(&meetings[t]);
      for (int round = 0; round < kRounds; ++round) {
        iface->PostNotification(L"KQNotify.Meeting.Init", &param);
        iface->UpdateModuleState(5, &param);
        iface->PostNotification(L"KQNotify.Meeting.Uninit", &param);
      }
      ++done;
    });
  }
  for (int slice = 0; slice < 1000 && done.load() != kThreads; ++slice) loop.PumpFor(20);
  for (std::thread& thread : threads) thread.join();
  Settle();
  EXPECT_EQ(shell->InsideFrameCount(), 0u);
  const auto calls = Calls();
  EXPECT_EQ(CountOf(calls, "inside.Prepare 1"), size_t(kThreads * kRounds));
  EXPECT_EQ(CountOf(calls, "inside.Uninit"), size_t(kThreads * kRounds));
}

}  // namespace
}  // namespace shelltest
