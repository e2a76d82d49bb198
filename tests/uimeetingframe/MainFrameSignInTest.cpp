// The meeting window's roll call, remote device parameters, camera still picture and
// feedback guard over the scripted room, on the virtual clock: the countdown as it shows
// on the sign-in button, the acknowledgement, the stops; the video size brought onto the
// offered rows; the guard fed from another thread; the two local cameras' devices.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <fstream>
#include <future>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clientcommon/meetingcore/CAvDataContainer.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "platform/appkit/Renderer.h"
#include "platform/appkit/TextSystem.h"
#include "platform/appkit/X11Backend.h"
#include "platform/camera/Camera.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/PngPicture.h"
#include "tests/support/FakeRoomDevices.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/TextLogRecorder.h"
#include "tests/support/UiFakes.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/conversions/VideoDeviceObject.h"
#include "ui/foundation/models/MediaParamObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/support/DispatchTimerManager.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/meeting/KQSubtitleView.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"

namespace sign_in_test {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;

// These ids turn up inside the recorded room calls, so the expected strings below depend on them:
// "Room.AckQuickRollCall(4001,4002,...)" is the local user answering the chair.
constexpr uint32_t kLocal = 4001;
constexpr uint32_t kChair = 4002;
constexpr uint32_t kHost = 4003, kAttendee = 4004;
// The comma form is what the window's handlers are given; the room's calls and events use the
// braced form. There the fourth and fifth groups join to "b31d" and the last six to
// "00dd010662da", so a change here must be carried into the expected strings as well.
constexpr char kGuid[] = "6b29fc40,ca47,1067,b3,1d,00,dd,01,06,62,da";
constexpr char kOtherGuid[] = "0a0b0c0d,0e0f,1011,12,13,14,15,16,17,18,19";

std::shared_ptr<NSMutableString> Text(const char* text) { return NSMutableString::make(text); }

// Used only in failure messages, to print a whole call or log list with one entry to a line.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

// rfind with position 0 can match only at the front, so this is a prefix test that does not search
// the rest of the line. Arguments after the prefix may differ and still count.
size_t CountStarting(const std::vector<std::string>& lines, const std::string& start) {
  return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
}

// The panels the features reach, recording their calls.
class RecordingStatusBar final : public IStatusBarPanel {
 public:
  std::shared_ptr<NSView> view() override { return m_view; }
  // The pointer itself is kept, not a copy of the parameters, so a test can check that the very
  // object it sent arrived here.
  void OnSetAudioParam(const std::shared_ptr<AudioParamObj>& param) override { audio.push_back(param); }
  std::vector<std::shared_ptr<AudioParamObj>> audio;

 private:
  std::shared_ptr<NSView> m_view = NSView::make(NSMakeRect(0, 0, 1280, 24));
};

class RecordingVideoArea final : public IVideoAreaPanel {
 public:
  std::shared_ptr<NSView> view() override { return m_view; }
  // Kept in order and with repeats, so a comparison with a one-element vector also proves that the
  // tile was reset exactly once.
  void resetLocalVideoItem(uint64_t mediaId) override { resets.push_back(mediaId); }
  std::vector<uint64_t> resets;

 private:
  std::shared_ptr<NSView> m_view = NSView::make(NSMakeRect(0, 0, 800, 600));
};

// The client configuration the window writes and reads, in place of the core's.
class ConfigFile final {
 public:
  // The adaptor in use is saved before the body replaces it. The file holds just an empty root, so
  // a test starts with no stored parameters, and it has to be on disk before LoadConfigXml reads
  // it.
  ConfigFile() : m_saved(ConfDataContainerAdaptor::getInstance()->config) {
    std::ofstream(m_dir / "config.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n</root>\n";
    m_config.SetConfigPath((m_dir / "config.xml").c_str(), m_dir.path().c_str());
    m_config.LoadConfigXml();
    adaptor = std::make_shared<ConfConfigAdaptor>(&m_config);
    ConfDataContainerAdaptor::getInstance()->config = adaptor;
  }
  // The shared container gets its earlier adaptor back before the members go, because the test's
  // own adaptor was built on the address of m_config.
  ~ConfigFile() { ConfDataContainerAdaptor::getInstance()->config = m_saved; }
  ConfigFile(const ConfigFile&) = delete;
  ConfigFile& operator=(const ConfigFile&) = delete;
  std::shared_ptr<ConfConfigAdaptor> adaptor;

 private:
  std::shared_ptr<ConfConfigAdaptor> m_saved;
  testsupport::TempDir m_dir;
  CConfConfig m_config;
};

// Local cameras as the container's devices hold them, by position.
class LocalCameras final {
 public:
  // Each device is told the full count, and its name carries its position, so "VideoDevice#1" in
  // the trace is the device registered under index 1. All of them write to one trace, which
  // therefore also shows the order of calls between cameras.
  explicit LocalCameras(int count) {
    for (int i = 0; i < count; ++i) {
      auto device = std::make_unique<testsupport::FakeVideoDevice>("VideoDevice#" + std::to_string(i));
      device->SetCameraCount(count);
      device->SetTrace(&trace);
      device->AddRef();  // the store's reference
      CAvDataContainer::GetInstance()->AddVideoDevice(i, device.get());
      m_devices.push_back(std::move(device));
    }
  }
  // The container was given raw pointers to devices that this object owns. The destructor's body
  // runs before the members are destroyed, so the maps are emptied while the devices still exist.
  // The trace is declared ahead of the devices and so outlives them.
  ~LocalCameras() { CAvDataContainer::GetInstance()->ClearDeviceMaps(); }
  LocalCameras(const LocalCameras&) = delete;
  LocalCameras& operator=(const LocalCameras&) = delete;
  testsupport::ComponentTrace trace;

 private:
  std::vector<std::unique_ptr<testsupport::FakeVideoDevice>> m_devices;
};

// Much of what the window uses is process-wide: panel makers, camera backend, front services, user
// defaults, text metrics. SetUp points these at the fixture's members and TearDown undoes it, so
// whatever a new test replaces globally needs a matching line in TearDown.
class SignInWindow : public ::testing::Test {
 protected:
  // With the virtual clock, time for the timers moves only when a test calls advance. Fixtures
  // derived from this one inherit the setting.
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }

  void SetUp() override {
    NSUserDefaults::resetStandardUserDefaults();
    platform::camera::SetCameraBackend(&cameras);
    // Both makers capture this fixture and hand out its panel, which lets a test look at the same
    // object the window is using. They must be reset in TearDown, as the fixture is gone after the
    // test.
    MeetingPanelFactory::setStatusBarMaker([this] { return statusBar; });
    MeetingPanelFactory::setVideoAreaMaker([this] { return videoArea; });
    UiServices::setFrontServices(&front);
    frames.install();
    // The window's labels and the caption measure their texts without fontconfig.
    TextSystem::useFixedMetrics();
  }

  // The window goes first, then the main queue is drained while the fakes are still installed, so
  // tasks left by the test find the services they expect. Only after that are the global hooks
  // cleared.
  void TearDown() override {
    KQWndMainFrameCtrl::destroyMainFrame();
    KQWndLoginCtrl::resetInstance();
    // The timer lives in a shared manager and not in the window, so it is cancelled by name;
    // otherwise one left pending could fire during a later test.
    DispatchTimerManager::sharedInstance().cancelTimerWithName("in_five_second_time_out");
    platform::ProcessMainLoop().RunUntilIdle();
    UiServices::setFrontServices(nullptr);
    MeetingPanelFactory::setStatusBarMaker(nullptr);
    MeetingPanelFactory::setVideoAreaMaker(nullptr);
    platform::camera::SetCameraBackend(nullptr);
    // The feedback guard sets this flag in shared data when it stops the audio, so it would
    // otherwise carry over into the next test.
    KQDataManager::shared().setIsHowlCloseAudio(false);
    NSUserDefaults::resetStandardUserDefaults();
    TextSystem::usePango();
  }

  // Each test calls this before touching the window. The three calls on frames create the window,
  // show it and start the meeting, and the queue is drained so that entering is complete. The
  // calls recorded on the way in are then cleared, so a test sees only what it caused itself.
  std::shared_ptr<KQWndMainFrameCtrl> Enter() {
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    platform::ProcessMainLoop().RunUntilIdle();
    auto ctrl = KQWndMainFrameCtrl::instance();
    room->ClearCalls();
    return ctrl;
  }

  std::string ButtonTitle() {
    // The button is held weakly by the controller. If it is gone, the placeholder text makes a
    // title comparison fail with a readable message instead of dereferencing null.
    auto button = KQWndMainFrameCtrl::instance()->signInButton.lock();
    return button ? button->title() : "(no button)";
  }
  bool SignInShown() { return KQWndMainFrameCtrl::instance()->signInWindow->isVisible(); }

  // The countdown's ticks come from the global queue through the main queue: wait for
  // the title (bounded), without moving the clock.
  bool TitleBecomes(const std::string& title) {
    return NSRunLoop::runUntil([&] { return ButtonTitle() == title; }, 5000);
  }
  bool SignInCloses() {
    return NSRunLoop::runUntil([&] { return !SignInShown(); }, 5000);
  }
  // The main queue's tasks of other threads so far, then nothing more for a moment.
  void Settle() { NSRunLoop::runUntil([] { return false; }, 50); }

  // Returns the complete call texts, so a test compares the acknowledging user, the requester and
  // the guid in one string, and the length of the list shows a repeated acknowledgement.
  std::vector<std::string> Acks() {
    std::vector<std::string> acks;
    for (const std::string& call : room->Calls())
      if (call.rfind("Room.AckQuickRollCall", 0) == 0) acks.push_back(call);
    return acks;
  }

  // Members are constructed in this order and destroyed in reverse, so the temporary home is in
  // place before the services, the configuration and the room are made, and is removed after them.
  testsupport::TempHome home;
  platform::camera::VirtualCameras cameras;
  testsupport::FakeMeetingServices services;
  testsupport::FakeFrontServices front;
  ConfigFile config;
  std::shared_ptr<RecordingStatusBar> statusBar = std::make_shared<RecordingStatusBar>();
  std::shared_ptr<RecordingVideoArea> videoArea = std::make_shared<RecordingVideoArea>();
  MainFrameClass frames;
  // Every participant has the same named role, so the right to call the roll does not come from
  // it. The chair differs from the plain attendee by the 3 in place of the 2, the host by the
  // extra 2 at the end. It is a unique_ptr so that a test can put another room in its place.
  std::unique_ptr<ScriptedMeetingRoom> room = std::make_unique<ScriptedMeetingRoom>(
      std::vector<ScriptedParticipant>{{kLocal, "me", "attendee", 2, 0, 1, {}},
                                       {kChair, "chair", "attendee", 3, 0, 1, {}},
                                       {kHost, "host", "attendee", 2, 0, 1, {}, 2},
                                       {kAttendee, "attendee", "attendee", 2, 0, 1, {}}},
      testsupport::ScriptedRoles{{"attendee", {"Audio", "Video", "Chat"}}});
};

// Roll call.

TEST_F(SignInWindow, TenSecondsCountDownOnTheButtonAndCloseNineSecondsAfterOpening) {
  auto ctrl = Enter();
  // The whole run in numbers: 10 at opening, 9 from the immediate tick with the clock still at 0
  // s, then 8 to 1 at 1 s to 8 s, and the window closes at 9 s.
  const uint64_t opened = NSRunLoop::nowMs();
  ctrl->OnStartQuickRollCall(kChair, Text(kGuid), 10);
  EXPECT_EQ(ButtonTitle(), "Sign in (10)");
  EXPECT_TRUE(SignInShown());
  EXPECT_EQ(ctrl->signInWindow->title(), "Corvalink");
  EXPECT_EQ(ctrl->signInWindow->level(), 25) << "above the meeting window";
  EXPECT_TRUE(TitleBecomes("Sign in (9)")) << "the first tick comes at once: " << ButtonTitle();
  // Waiting for the title before the next advance makes sure that this second's tick has been
  // handled. Advancing several seconds at a stretch would leave open which title is seen at which
  // time.
  for (int left = 8; left >= 1; --left) {
    NSRunLoop::advance(1000);
    ASSERT_TRUE(TitleBecomes("Sign in (" + std::to_string(left) + ")")) << ButtonTitle();
    EXPECT_TRUE(SignInShown());
  }
  NSRunLoop::advance(1000);
  EXPECT_TRUE(SignInCloses()) << "closed on the tick that would show 0";
  EXPECT_EQ(NSRunLoop::nowMs() - opened, 9000u);
  // -1 is the value of the countdown when no roll call is running; the other ways of ending one
  // are checked against it too.
  EXPECT_EQ(ctrl->signInCountDown, -1);
  EXPECT_FALSE(ctrl->signInTimer);
  // The closing tick does not write a title, so the last one shown stays on the hidden button.
  EXPECT_EQ(ButtonTitle(), "Sign in (1)");
  EXPECT_TRUE(Acks().empty()) << "nobody pressed the button";
}

// The first tick needs no advance of the clock, so a duration of 1 drops to 0 straight away and
// the window closes at the time it was opened.
TEST_F(SignInWindow, OneSecondClosesAtTheFirstTick) {
  auto ctrl = Enter();
  ctrl->OnStartQuickRollCall(kChair, Text(kGuid), 1);
  EXPECT_TRUE(SignInShown());
  EXPECT_TRUE(SignInCloses());
  EXPECT_EQ(ctrl->signInCountDown, -1);
  EXPECT_FALSE(ctrl->signInTimer);
}

TEST_F(SignInWindow, ASecondStartWhileOpenKeepsTheWindowAndCountsFromTheNewDuration) {
  auto ctrl = Enter();
  ctrl->OnStartQuickRollCall(kChair, Text(kGuid), 10);
  ASSERT_TRUE(TitleBecomes("Sign in (9)"));
  NSRunLoop::advance(1000);
  ASSERT_TRUE(TitleBecomes("Sign in (8)"));
  // Holding the timer lets the test tell a countdown that continued from one that was replaced by
  // a new timer.
  auto timer = ctrl->signInTimer;
  ctrl->OnStartQuickRollCall(kHost, Text(kOtherGuid), 30);
  EXPECT_EQ(ButtonTitle(), "Sign in (30)");
  EXPECT_EQ(ctrl->signInTimer, timer) << "the running countdown goes on";
  EXPECT_TRUE(SignInShown());
  // Since the timer is kept, the new duration gets no immediate tick: the title stays at 30 until
  // the next second and then shows 29.
  NSRunLoop::advance(1000);
  EXPECT_TRUE(TitleBecomes("Sign in (29)")) << ButtonTitle();
  ctrl->signInButton.lock()->performClick();
  // The acknowledgement names the host and the second guid, so the restart replaced the requester
  // and the guid along with the duration.
  EXPECT_EQ(Acks(), std::vector<std::string>{"Room.AckQuickRollCall(4001,4003,{0a0b0c0d-0e0f-1011-1213-141516171819})"})
      << "the latest requester and guid";
}

TEST_F(SignInWindow, ATickPostedBeforeItsRollCallEndedDoesNotCountTheNextOneDown) {
  auto ctrl = Enter();
  ctrl->OnStartQuickRollCall(kChair, Text(kGuid), 10);
  ASSERT_TRUE(TitleBecomes("Sign in (9)"));
  // The next tick fires while the global queue's two workers are held, so that it is
  // still on its way when the clock's turn ends; let go, and it reaches the main queue.
  // The roll call ends and the next one starts before the main queue runs it.
  std::latch held(2);
  // Both workers wait on the same release, hence a shared_future that each task copies. A plain
  // future can be waited out and read by only one owner.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  for (int worker = 0; worker < 2; ++worker)
    dispatchGlobalAsync([&held, released] {
      held.count_down();
      released.wait();
    });
  // Returns once both workers are occupied. Without this wait a free worker could pass the tick on
  // before the test has set up its race.
  held.wait();
  NSRunLoop::advance(1000);
  ASSERT_EQ(ButtonTitle(), "Sign in (9)") << "the tick is still on its way";
  release.set_value();
  // This is real time and not the virtual clock: the released workers need a moment to post the
  // old tick. The test's thread does not run the main queue while it sleeps, so the tick stays
  // queued there until Settle.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Stop and start both happen ahead of the queued tick. If the old tick counted for the new roll
  // call, Settle would bring 10 down by two, to 8; with the old one ignored, only the new first
  // tick counts and the title is 9.
  ctrl->OnStopQuickRollCall(kChair, Text(kGuid));
  ctrl->OnStartQuickRollCall(kChair, Text(kOtherGuid), 10);
  Settle();
  EXPECT_EQ(ButtonTitle(), "Sign in (9)") << "only the new countdown's own first tick";
  NSRunLoop::advance(1000);
  EXPECT_TRUE(TitleBecomes("Sign in (8)")) << ButtonTitle();
}

// The click does the work of a stop as well: it sends the acknowledgement, hides the window, drops
// the timer and sets the countdown to -1. The stop that follows must then find nothing to end.
TEST_F(SignInWindow, TheButtonAcknowledgesOnceAndALaterStopChangesNothing) {
  auto ctrl = Enter();
  ctrl->OnStartQuickRollCall(kChair, Text(kGuid), 10);
  ASSERT_TRUE(TitleBecomes("Sign in (9)"));
  ctrl->signInButton.lock()->performClick();
  EXPECT_EQ(Acks(), std::vector<std::string>{"Room.AckQuickRollCall(4001,4002,{6b29fc40-ca47-1067-b31d-00dd010662da})"})
      << Lines(room->Calls());
  EXPECT_FALSE(SignInShown());
  EXPECT_FALSE(ctrl->signInTimer);
  EXPECT_EQ(ctrl->signInCountDown, -1);
  ctrl->OnStopQuickRollCall(kChair, Text(kGuid));
  // Three seconds would be enough for several ticks if a timer had survived, so an unchanged
  // countdown and a single acknowledgement prove that none did.
  NSRunLoop::advance(3000);
  Settle();
  EXPECT_FALSE(SignInShown());
  EXPECT_EQ(ctrl->signInCountDown, -1);
  EXPECT_EQ(Acks().size(), 1u);
}

// A stop is matched by guid and not by sender alone. Here the chair sends both stops, and only the
// one carrying the running roll call's guid closes the window.
TEST_F(SignInWindow, AStopEndsOnlyTheRollCallOfItsGuid) {
  auto ctrl = Enter();
  ctrl->OnStartQuickRollCall(kChair, Text(kGuid), 10);
  ASSERT_TRUE(TitleBecomes("Sign in (9)"));
  // A late stop of an earlier roll call.
  ctrl->OnStopQuickRollCall(kChair, Text(kOtherGuid));
  EXPECT_TRUE(SignInShown());
  EXPECT_TRUE(ctrl->signInTimer);
  NSRunLoop::advance(1000);
  EXPECT_TRUE(TitleBecomes("Sign in (8)")) << "the running roll call counts on";
  ctrl->OnStopQuickRollCall(kChair, Text(kGuid));
  EXPECT_FALSE(SignInShown());
  EXPECT_FALSE(ctrl->signInTimer);
  EXPECT_EQ(ctrl->signInCountDown, -1);
}

// Every participant saw the guid: an attendee's stop leaves the roll call running; its
// caller's, or another host's, ends it.
TEST_F(SignInWindow, OnlyTheCallerTheChairOrAHostStopsTheRollCall) {
  struct Row {
    const char* who;
    uint32_t stopper;
    bool stops;
  };
  // The host calls the roll in every row, so the first row tests a plain attendee, the second the
  // caller itself, and the third a chair who did not call it.
  const Row rows[] = {{"attendee", kAttendee, false}, {"caller", kHost, true}, {"chair", kChair, true}};
  auto ctrl = Enter();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.who);
    ctrl->OnStartQuickRollCall(kHost, Text(kGuid), 10);
    ASSERT_TRUE(SignInShown());
    ctrl->OnStopQuickRollCall(row.stopper, Text(kGuid));
    EXPECT_EQ(SignInShown(), !row.stops);
    EXPECT_EQ(bool(ctrl->signInTimer), !row.stops);
    // Brings each row back to a closed window. After the attendee's row it ends the roll call
    // still running; after the other two it repeats a stop, which must do no harm.
    ctrl->OnStopQuickRollCall(kHost, Text(kGuid));
    ASSERT_FALSE(SignInShown());
  }
}

TEST_F(SignInWindow, LeavingTheMeetingEndsTheRollCall) {
  auto ctrl = Enter();
  ctrl->OnStartQuickRollCall(kChair, Text(kGuid), 10);
  ASSERT_TRUE(TitleBecomes("Sign in (9)"));
  ctrl->cleanUpData();
  EXPECT_FALSE(SignInShown()) << "the sign-in window stayed over the next window";
  EXPECT_FALSE(ctrl->signInTimer);
}

TEST_F(SignInWindow, ClosingTheSignInWindowEndsItsCountdown) {
  auto ctrl = Enter();
  ctrl->OnStartQuickRollCall(kChair, Text(kGuid), 10);
  ASSERT_TRUE(TitleBecomes("Sign in (9)"));
  // The close request is sent to the controller by its action name. Asserting the result catches a
  // name that is no longer handled, which would otherwise look like a window that refuses to
  // close.
  ASSERT_TRUE(ctrl->performAction("signInWindowShouldClose", nullptr));
  EXPECT_FALSE(SignInShown());
  EXPECT_FALSE(ctrl->signInTimer);
  NSRunLoop::advance(2000);
  Settle();
  // The title still shows 9 after two more seconds, so no tick reached the button once the window
  // was closed.
  EXPECT_EQ(ButtonTitle(), "Sign in (9)");
}

// Who may call the roll, and for how long: the chair and a host for 1 s to 24 h; any
// other request is dropped and logged, and leaves no window.
TEST_F(SignInWindow, OnlyTheChairOrAHostCallsTheRollAndOnlyForOneSecondToADay) {
  struct Row {
    const char* who;
    uint32_t sender;
    int64_t duration;  // as the room sends it: 2^31 does not fit the room's field
    bool shown;
  };
  // Three senders are crossed with four durations. Of these 0, -1 and 2^31 lie outside the allowed
  // range and 60 lies inside, so just two rows open the window: the chair and the host with 60.
  const Row rows[] = {
      {"chair", kChair, 0, false},       {"chair", kChair, 60, true},       {"chair", kChair, -1, false},
      {"chair", kChair, 1ll << 31, false}, {"host", kHost, 0, false},       {"host", kHost, 60, true},
      {"host", kHost, -1, false},         {"host", kHost, 1ll << 31, false}, {"attendee", kAttendee, 0, false},
      {"attendee", kAttendee, 60, false}, {"attendee", kAttendee, -1, false}, {"attendee", kAttendee, 1ll << 31, false},
  };
  auto ctrl = Enter();
  testsupport::TextLogRecorder log;
  meetingcore::SetCoreLog(&log);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.who) + " for " + std::to_string(row.duration) + " s");
    // The recorder gathers lines over all rows, so the counts are taken before each request and
    // the checks look at the increase.
    const size_t dropped = log.CountContaining("without the chair or host right: dropped"),
                 refused = log.CountContaining("refused, a roll call lasts 1 s to 24 h");
    // Through the room's event with the field's own value, and straight to the window
    // with what a wider field would carry.
    const std::string event = "OnStartQuickRollCall(" + std::to_string(row.sender) +
                              ",{6b29fc40-ca47-1067-b31d-00dd010662da}," + std::to_string(row.duration) + ")";
    // 2^31 is 2147483648, one more than INT32_MAX, so those rows go to the window's handler
    // directly. The rows with 0, 60 and -1 fit and travel through the room's event, which covers
    // the path from the room to the window as well.
    if (row.duration >= INT32_MIN && row.duration <= INT32_MAX) {
      ASSERT_TRUE(room->Play({event}));
    } else {
      ctrl->OnStartQuickRollCall(row.sender, Text(kGuid), uint64_t(row.duration));
    }
    EXPECT_EQ(SignInShown(), row.shown) << ButtonTitle();
    if (row.shown) {
      EXPECT_EQ(ButtonTitle(), "Sign in (60)");
      ctrl->OnStopQuickRollCall(row.sender, Text(kGuid));
      EXPECT_FALSE(SignInShown());
      continue;
    }
    EXPECT_FALSE(ctrl->signInTimer);
    // The comparison adds 1 or 0. An attendee asking for 0 s raises this count and leaves the
    // other one alone, which shows that the right is checked before the duration and that one
    // request gives one log line.
    EXPECT_EQ(log.CountContaining("without the chair or host right: dropped"), dropped + (row.sender == kAttendee))
        << Lines(log.Lines());
    EXPECT_EQ(log.CountContaining("refused, a roll call lasts 1 s to 24 h"), refused + (row.sender != kAttendee))
        << Lines(log.Lines());
  }
  // The recorder is a local object, so the core must let go of it before the test returns.
  meetingcore::SetCoreLog(nullptr);
}

// The caption banner on the window.

TEST_F(SignInWindow, ASecondCaptionReplacesTheBannerAndStopsTheOldRoll) {
  auto ctrl = Enter();
  auto content = ctrl->window()->contentView();
  ctrl->OnMeetingCharClose();
  EXPECT_FALSE(ctrl->subtitleView) << "closing with no caption does nothing";
  ctrl->OnMeetingCharNotify(0, 0, Text("first caption"), 10, NSColor::whiteColor(), 2);
  auto first = ctrl->subtitleView;
  ASSERT_TRUE(first && first->animation());
  EXPECT_EQ(first->superview(), content);
  // A rolling caption begins with its left edge at the content's right edge, just out of sight,
  // and moves in from there.
  EXPECT_DOUBLE_EQ(first->frame().origin.x, content->bounds().size.width);
  ctrl->OnMeetingCharNotify(1, 1, Text("second"), 10, NSColor::whiteColor(), 3);
  auto second = ctrl->subtitleView;
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_FALSE(first->superview());
  EXPECT_FALSE(first->animation()) << "the old roll stopped";
  EXPECT_EQ(std::count(content->subviews().begin(), content->subviews().end(), second), 1);
  // The test still holds the first banner although the window has dropped it, so its position can
  // be compared after two seconds: a roll that went on would have moved it.
  const double x = first->frame().origin.x;
  NSRunLoop::advance(2000);
  EXPECT_DOUBLE_EQ(first->frame().origin.x, x);
  ctrl->cleanUpData();
  EXPECT_FALSE(ctrl->subtitleView) << "leaving removes the caption";
  EXPECT_FALSE(second->superview());
}

// Remote parameters.

TEST_F(SignInWindow, RemoteVideoParametersAreBroughtOntoTheOfferedRows) {
  // Two cameras make 0 and 1 the valid indices, so index 2 in the table is the first one past the
  // end.
  LocalCameras devices(2);
  // The rows offered are 352x288, then 640x480, then 1280x720, and the field gives how many of
  // them apply. 320x240 lies below the smallest and goes up to 352x288. 800x600 comes down to
  // 640x480 even when 1280x720 is offered, and to 352x288 when that is the only row. With 0 rows
  // there is nothing to fit to and the size passes unchanged.
  struct Row {
    const char* name;
    int32_t width, height;
    int64_t offered;
    bool svc;
    int32_t index;
    bool applied;
    int32_t wantWidth, wantHeight;
  } const rows[] = {
      {"320x240, one row", 320, 240, 1, false, 0, true, 352, 288},
      {"320x240, three rows", 320, 240, 3, false, 1, true, 352, 288},
      {"800x600, two rows", 800, 600, 2, false, 0, true, 640, 480},
      {"800x600, three rows", 800, 600, 3, false, 0, true, 640, 480},
      {"800x600, one row", 800, 600, 1, false, 0, true, 352, 288},
      {"1920x1080, three rows", 1920, 1080, 3, false, 0, true, 1280, 720},
      {"1920x1080, two rows", 1920, 1080, 2, false, 0, true, 640, 480},
      {"no rows keeps the size", 800, 600, 0, false, 0, true, 800, 600},
      {"an SVC server ignores it", 800, 600, 3, true, 0, false, 800, 600},
      {"an index at the count", 800, 600, 3, false, 2, false, 800, 600},
      {"index -1", 800, 600, 3, false, -1, false, 800, 600},
  };
  auto ctrl = Enter();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Both recorders are shared by all rows, so they are emptied first; otherwise a row that
    // should be ignored would see the previous row's call.
    services.log.clear();
    videoArea->resets.clear();
    services.systemSetWindow->resolution = row.offered;
    front.svcServer = row.svc;
    auto param = std::make_shared<VideoParamObj>();
    param->nCapDevIndex = row.index;
    param->nWidth = row.width;
    param->nHeigth = row.height;
    param->nBitrate = 512000;
    EXPECT_EQ(ctrl->OnSetVideoParamByRemote(param), RemoteParamAnswer::kRefuse)
        << "the window applies it itself: the core must not apply the unsnapped size after it";
    // The window writes the fitted size into the object it was given, so the caller's own
    // parameter shows the result. Where the request is ignored, the size must come back untouched.
    EXPECT_EQ(param->nWidth, row.wantWidth);
    EXPECT_EQ(param->nHeigth, row.wantHeight);
    const bool applied = std::find_if(services.log.begin(), services.log.end(), [](const std::string& l) {
                           return l.rfind("SystemSet.remoteSystemSet(", 0) == 0;
                         }) != services.log.end();
    EXPECT_EQ(applied, row.applied) << Lines(services.log);
    // The local tile is reset once, for the camera that was changed, and not at all when the
    // parameters are ignored.
    EXPECT_EQ(videoArea->resets, row.applied ? std::vector<uint64_t>{uint64_t(row.index)} : std::vector<uint64_t>{});
  }
}

TEST_F(SignInWindow, RemoteVideoParametersEqualToTheStoredOnesChangeNothing) {
  LocalCameras devices(1);
  auto ctrl = Enter();
  auto stored = std::make_shared<VideoParamObj>();
  stored->nWidth = 640;
  stored->nHeigth = 480;
  stored->nBitrate = 300000;
  ASSERT_TRUE(config.adaptor->WriteVideoParam(stored.get(), 0));
  ASSERT_TRUE(config.adaptor->ReadVideoParam(stored.get(), 0));
  // The second object is read from the store and not filled by hand, so it also carries whatever
  // the store returns for fields this test does not set. A difference in one of those would make
  // the parameters count as changed.
  auto same = std::make_shared<VideoParamObj>();
  ASSERT_TRUE(config.adaptor->ReadVideoParam(same.get(), 0));
  services.log.clear();
  ctrl->OnSetVideoParamByRemote(same);
  EXPECT_TRUE(services.log.empty()) << Lines(services.log);
  EXPECT_TRUE(videoArea->resets.empty()) << "not even the local tile";
}

TEST_F(SignInWindow, RemoteAudioParametersAreStoredAppliedAndReachTheStatusBar) {
  auto ctrl = Enter();
  auto param = std::make_shared<AudioParamObj>();
  param->nCapVolume = 35;
  param->nPlayVolume = 65;
  param->nCapDevIndex = -1;
  param->nPlayDevIndex = -1;
  EXPECT_EQ(ctrl->OnSetAudioParamByRemote(param), RemoteParamAnswer::kRefuse) << "applied once, by the window";
  AudioParamObj read;
  ASSERT_TRUE(config.adaptor->ReadAudioParam(&read));
  EXPECT_EQ(read.nCapVolume, 35);
  EXPECT_EQ(read.nPlayVolume, 65);
  ASSERT_EQ(statusBar->audio.size(), 1u);
  // This compares pointers: the status bar is handed the same object that came from the remote
  // side.
  EXPECT_EQ(statusBar->audio[0], param);
}

TEST_F(SignInWindow, RemoteAudioVolumesOffTheSlidersScaleAreStoredOnIt) {
  // Stored volumes are held to 0 to 100: 250 and 101 become 100, -40 and -1 become 0, and the two
  // ends stay as they are. The expression -2147483647 - 1 is the smallest 32-bit value, written
  // without a literal too large for int.
  struct Row {
    const char* name;
    int32_t capture, playout;
    int32_t storedCapture, storedPlayout;
  } const rows[] = {
      {"above the scale", 250, 1000, 100, 100},
      {"below the scale", -40, -1, 0, 0},
      {"just past both ends", 101, -2147483647 - 1, 100, 0},
      {"on the scale", 0, 100, 0, 100},
  };
  auto ctrl = Enter();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto param = std::make_shared<AudioParamObj>();
    param->nCapVolume = row.capture;
    param->nPlayVolume = row.playout;
    param->nCapDevIndex = -1;
    param->nPlayDevIndex = -1;
    ctrl->OnSetAudioParamByRemote(param);
    AudioParamObj read;
    ASSERT_TRUE(config.adaptor->ReadAudioParam(&read));
    EXPECT_EQ(read.nCapVolume, row.storedCapture) << "the next meeting starts from the stored volumes";
    EXPECT_EQ(read.nPlayVolume, row.storedPlayout);
  }
}

// Camera forbid.

TEST_F(SignInWindow, ForbiddingTheCameraSendsThePictureOnEveryLocalChannelAndAllowingBringsTheCameraBack) {
  cameras.Add({"cam0", "Camera", "test camera"}, {{640, 640, 1, 480, 480, 1}});
  // The old room is destroyed before the new one is built. With a plain assignment the new room
  // would be constructed first and both would exist for a moment.
  room = nullptr;
  room = std::make_unique<ScriptedMeetingRoom>(
      std::vector<ScriptedParticipant>{{kLocal, "me", "attendee", 2, 0, 1, {1, 0}}},
      testsupport::ScriptedRoles{{"attendee", {"Audio", "Video"}}});
  LocalCameras devices(2);
  auto ctrl = Enter();
  // The flag itself runs the cameras through their state, as the status bar's button sets it.
  ctrl->setIsForbidCamera(true);
  // The participant lists its channels as 1 and 0, yet the devices are expected in the order 0, 1.
  ASSERT_EQ(ctrl->videoDevices.size(), 2u);
  EXPECT_EQ(ctrl->videoDevices[0]->mediaID, 0u);
  EXPECT_EQ(ctrl->videoDevices[1]->mediaID, 1u);
  EXPECT_EQ(ctrl->findVideoDevice(1), ctrl->videoDevices[1]);
  EXPECT_FALSE(ctrl->findVideoDevice(7));
  const std::string picture = NSBundle::mainBundle()->pathForImageResource("camera_disable");
  ASSERT_FALSE(picture.empty()) << "the still picture is among the resources";
  // Disabling passes 0 together with the path of the still picture; enabling, further down, passes
  // 1 and an empty path. The trace shows that every local channel gets the call, in order.
  EXPECT_EQ(devices.trace.Calls(), (std::vector<std::string>{"VideoDevice#0.Enable2(0," + picture + ")",
                                                             "VideoDevice#1.Enable2(0," + picture + ")"}));
  devices.trace.Clear();
  ctrl->setIsForbidCamera(false);
  EXPECT_EQ(ctrl->videoDevices.size(), 2u) << "the devices of the first use are kept";
  EXPECT_EQ(devices.trace.Calls(), (std::vector<std::string>{"VideoDevice#0.Enable2(1,)", "VideoDevice#1.Enable2(1,)"}));
  // The remaining device moves to position 0 but keeps media id 1, so from here on a position in
  // the vector can't stand in for the id.
  ctrl->removeVideoDevice(0);
  ASSERT_EQ(ctrl->videoDevices.size(), 1u);
  EXPECT_EQ(ctrl->videoDevices[0]->mediaID, 1u);
}

TEST_F(SignInWindow, AMissingAdaptorOrPictureIsLoggedAndLeavesTheCameraRunning) {
  testsupport::TextLogRecorder log;
  meetingcore::SetCoreLog(&log);
  auto ctrl = Enter();
  // A null adaptor is answered with a log line, which says that the device adaptor is empty and
  // disabling failed.
  ctrl->disableCamera(nullptr);
  EXPECT_EQ(log.Count("设备adptor对象为空，禁用失败"), 1u) << Lines(log.Lines());

  LocalCameras devices(1);
  testsupport::TempDir empty;
  const char* saved = std::getenv("CORVA_UI_RESOURCES");
  // The value is copied because a later setenv may invalidate the pointer that getenv returned.
  const std::string before = saved ? saved : "";
  // An empty resource directory makes the lookup of the still picture fail while the adaptor
  // itself is valid, so the second failure is reached and not the null check again.
  setenv("CORVA_UI_RESOURCES", empty.path().c_str(), 1);
  auto adaptor = std::shared_ptr<VideoDeviceAdaptor>(VideoDeviceAdaptor::initWithIndex(0));
  ASSERT_TRUE(adaptor);
  ctrl->disableCamera(adaptor);
  // A variable that was not set is removed again and not left as an empty string, since the two
  // can mean different things to later lookups.
  if (saved)
    setenv("CORVA_UI_RESOURCES", before.c_str(), 1);
  else
    unsetenv("CORVA_UI_RESOURCES");
  meetingcore::SetCoreLog(nullptr);
  EXPECT_EQ(log.Count("获取禁用图片失败，禁用失败"), 1u) << Lines(log.Lines());
  EXPECT_TRUE(devices.trace.Calls().empty()) << "the camera keeps running";
}

// Feedback guard: the levels come from a thread of their own, as the engine's do.

class FeedbackGuard : public SignInWindow {
 protected:
  void SetUp() override {
    SignInWindow::SetUp();
    // The base must be set up before the meeting is entered, and the user must be in the room
    // before the audio state can be changed. The start time is taken last, so the times given to
    // Level count from a guard that is ready.
    ctrl = Enter();
    Broadcast(true);
    start = NSRunLoop::nowMs();
  }
  void TearDown() override {
    // The fixture's own reference is released first, so that destroying the main frame in the base
    // is not held back by it.
    ctrl.reset();
    SignInWindow::TearDown();
  }

  // Reads the local user's record, changes audio channel 1 and writes it back. State 2 means
  // broadcasting and 0 means off, the same 0 that ends the call counted by Stops.
  void Broadcast(bool on) {
    auto* data = ConfDataContainerAdaptor::getInstance();
    auto local = std::make_shared<RoomUserInfoObj>();
    ASSERT_TRUE(data->userMgr->getLocalUser(local.get()));
    local->audioChannel->bID = 1;
    local->audioChannel->bState = on ? 2 : 0;
    ASSERT_TRUE(data->userMgr->modifyUser(local->dwUserID, local.get()));
  }

  // The level at `ms` after the start, from the engine's thread; nothing has changed
  // before the main queue runs it.
  void Level(uint64_t ms, int32_t level) {
    // Times are measured from the start and must not go backwards: the subtraction below is
    // unsigned, and a past time would wrap to a huge advance. Level(1600) after Level(1000) moves
    // the clock by 600 ms.
    ASSERT_GE(start + ms, NSRunLoop::nowMs());
    NSRunLoop::advance(start + ms - NSRunLoop::nowMs());
    // The clock and the number of stops are noted before the thread runs and compared after it is
    // joined but before the main queue is run. A change in between could only come from the wrong
    // thread.
    const auto clock = ctrl->howlAudioTimeStart;
    const size_t stops = Stops();
    std::thread engine([this, level] { ctrl->handleHowlChanged(level); });
    engine.join();
    EXPECT_EQ(ctrl->howlAudioTimeStart, clock) << "the engine's thread touched the guard's clock";
    EXPECT_EQ(Stops(), stops) << "the engine's thread stopped the audio itself";
    platform::ProcessMainLoop().RunUntilIdle();
  }

  // Matches user 4001, channel 1, state 0, so switching the audio on is not counted.
  size_t Stops() { return CountStarting(room->Calls(), "Room.UserAudioState(4001,1,0)"); }

  std::shared_ptr<KQWndMainFrameCtrl> ctrl;
  uint64_t start = 0;
};

// The first level starts the clock at 0 s. At 1.0 s the limit of 1.5 s is not reached; at 1.6 s it
// is passed and the audio is stopped. The stop also clears the clock and begins the five-second
// hold.
TEST_F(FeedbackGuard, LevelsOf41To80StopTheOwnAudioOnceTheyLastedMoreThanOneAndAHalfSeconds) {
  Level(0, 50);
  Level(1000, 50);
  EXPECT_EQ(Stops(), 0u);
  Level(1600, 50);
  EXPECT_EQ(Stops(), 1u) << Lines(room->Calls());
  EXPECT_TRUE(KQDataManager::shared().isHowlCloseAudio());
  EXPECT_FALSE(ctrl->howlAudioTimeStart);
  EXPECT_TRUE(ctrl->hasInFiveSeconds);
}

// The 30 at 1.0 s clears the clock and the 50 at 1.6 s starts it afresh. At 2.6 s only 1.0 s has
// passed, although 2.6 s have gone by since the first level; at 3.2 s it is 1.6 s and the stop
// follows.
TEST_F(FeedbackGuard, ALowLevelRestartsTheClock) {
  Level(0, 50);
  Level(1000, 30);
  EXPECT_FALSE(ctrl->howlAudioTimeStart);
  Level(1600, 50);
  Level(2600, 50);
  EXPECT_EQ(Stops(), 0u) << "1.0 s since the clock restarted at 1.6 s";
  Level(3200, 50);
  EXPECT_EQ(Stops(), 1u);
}

// A level of 90 is above the 41 to 80 band and needs no waiting time. The hold is what keeps the
// second 90, at 2 s, from causing another stop.
TEST_F(FeedbackGuard, AHighLevelStopsAtOnceAndTheFiveSecondHoldAllowsNoSecondStop) {
  Level(0, 90);
  EXPECT_EQ(Stops(), 1u);
  Level(2000, 90);
  EXPECT_EQ(Stops(), 1u) << "within the hold";
  EXPECT_TRUE(ctrl->hasInFiveSeconds);
  NSRunLoop::advance(3000);
  EXPECT_FALSE(ctrl->hasInFiveSeconds) << "the hold ends 5 s after the stop";
  // Levels count only while the own audio is broadcast, so it is switched on again after the stop;
  // otherwise the level at 7 s would be ignored for that reason and not test the end of the hold.
  Broadcast(true);
  Level(7000, 90);
  EXPECT_EQ(Stops(), 2u);
}

// 95 would stop the audio at once if it were broadcast, so the missing stop shows that the
// broadcast state is checked first. Counted from the level at 0 s, the one at 2.0 s would be past
// the limit; counted from 1.0 s it is not.
TEST_F(FeedbackGuard, AnyLevelWhileTheOwnAudioIsNotBroadcastClearsTheClock) {
  Level(0, 50);
  ASSERT_TRUE(ctrl->howlAudioTimeStart);
  Broadcast(false);
  Level(500, 95);
  EXPECT_FALSE(ctrl->howlAudioTimeStart);
  EXPECT_EQ(Stops(), 0u);
  Broadcast(true);
  Level(1000, 50);
  Level(2000, 50);
  EXPECT_EQ(Stops(), 0u) << "the clock started again at 1.0 s";
}

TEST_F(FeedbackGuard, TheDelayReportIsLoggedAndAnsweredWithZero) {
  testsupport::TextLogRecorder log;
  meetingcore::SetCoreLog(&log);
  EXPECT_EQ(ctrl->handleDelayDetectCallBack(7, -3), 0);
  meetingcore::SetCoreLog(nullptr);
  EXPECT_EQ(log.Count("回音:7 ,delay:-3"), 1u) << Lines(log.Lines());
}

// Live: the sign-in window on an Xvfb display of the test's own, clicked with xdotool;
// the pictures of the sign-in window and of a standing caption over the meeting window.
class SignInLive : public SignInWindow {
 protected:
  void SetUp() override {
    SignInWindow::SetUp();
    // Has to follow the base's SetUp, which selects the fixed metrics.
    TextSystem::usePango();  // the pictures show the texts as a user's window draws them
  }
  // The deadline is in real time because the X server and xdotool run as processes of their own.
  // Each round handles the display's events and then the main queue, as a click has to pass
  // through both before its effect can be seen. The virtual clock stands still meanwhile, so the
  // countdown does not run out.
  template <class Check>
  bool PumpUntil(X11Display& display, Check check, int seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      display.pumpEvents();
      platform::ProcessMainLoop().RunUntilIdle();
      if (check()) return true;
      usleep(20 * 1000);
    }
    return false;
  }
  testsupport::TempDir dir;
};

TEST_F(SignInLive, TheSignInWindowShowsItsTitleBarColourAndAClickOnItsButtonAcknowledges) {
  auto ctrl = Enter();
  ctrl->OnStartQuickRollCall(kChair, Text(kGuid), 30);
  ASSERT_TRUE(TitleBecomes("Sign in (29)"));
  auto window = ctrl->signInWindow;
  window->displayIfNeeded();
  ASSERT_TRUE(Renderer::writePNG(*window, dir / "signin.png"));
  testsupport::PngPicture picture(dir / "signin.png");
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(picture.at(picture.width() / 2, 3), 0x2D71D7u) << "the title bar's colour";
  EXPECT_EQ(picture.at(5, picture.height() - 5), 0xFFFFFFu) << "the white content";

  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  auto display = X11Display::open(xvfb.display());
  ASSERT_TRUE(display);
  display->attach(window);
  window->makeKeyAndOrderFront();
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", display->windowId(*window));
  // A width above 0 means that the server reports the window with a size; until then there is no
  // position to click at.
  ASSERT_TRUE(PumpUntil(*display, [&] {
    return gallerycapture::ScreenBox(xvfb.display(), id, dir / "xwininfo.log").w > 0;
  }));
  const gallerycapture::Box box = gallerycapture::ScreenBox(xvfb.display(), id, dir / "xwininfo.log");
  auto button = ctrl->signInButton.lock();
  ASSERT_TRUE(button);
  const NSRect f = button->frame();
  const int x = box.x + int(f.origin.x + f.size.width / 2);
  // The button's frame is measured from the bottom and the screen from the top, so the height is
  // turned round. With a box at y 100 and 200 high, a button at 20 and 30 high has its centre 35
  // above the bottom, which is 265 on the screen.
  const int y = box.y + box.h - int(f.origin.y + f.size.height / 2);
  testsupport::ChildProcess click({"env", "DISPLAY=" + xvfb.display(), "xdotool", "mousemove", "--sync",
                                   std::to_string(x), std::to_string(y), "click", "1"},
                                  dir / "xdotool.log");
  // The display is pumped while xdotool is still running. Waiting for the child first would leave
  // the click unhandled in the meantime.
  ASSERT_TRUE(PumpUntil(*display, [&] { return !Acks().empty(); })) << testsupport::ReadFile(dir / "xdotool.log");
  click.Wait(10000);
  EXPECT_EQ(Acks(), std::vector<std::string>{"Room.AckQuickRollCall(4001,4002,{6b29fc40-ca47-1067-b31d-00dd010662da})"});
  EXPECT_FALSE(window->isVisible());
}

TEST_F(SignInLive, AStandingCaptionIsDrawnOverTheMeetingWindow) {
  auto ctrl = Enter();
  auto window = ctrl->window();
  // The 0 in place of the 10 used for the rolling caption gives one that stands still, so the
  // picture does not depend on the moment it is taken.
  ctrl->OnMeetingCharNotify(1, 1, Text("The meeting resumes at ten"), 0, NSColor::colorWithRGBA(1, 0.5, 0, 1), 3);
  ASSERT_TRUE(ctrl->subtitleView);
  window->displayIfNeeded();
  ASSERT_TRUE(Renderer::writePNG(*window, dir / "caption.png"));
  testsupport::PngPicture picture(dir / "caption.png");
  ASSERT_TRUE(picture.ok());
  // The banner in the picture's rows (from the top), centred in the content.
  const NSRect f = ctrl->subtitleView->convertRectToView(ctrl->subtitleView->bounds(), nullptr);
  // The view's origin is at the bottom while picture rows count from the top, so the banner's
  // first row is the picture's height less the banner's upper edge.
  const int top = picture.height() - int(f.origin.y + f.size.height), left = int(f.origin.x);
  EXPECT_NEAR(f.origin.x + f.size.width / 2, window->contentView()->bounds().size.width / 2, 1);
  int orange = 0, outside = 0;
  for (int py = 0; py < picture.height(); ++py)
    for (int px = 0; px < picture.width(); ++px) {
      // The caption's colour 1, 0.5, 0 is 0xFF8000 in the picture. The tolerance of 40 takes in
      // rounding and the smoothed edges of the letters.
      const bool text = testsupport::ChannelDistance(picture.at(px, py), 0xFF8000) <= 40;
      const bool in = px >= left && px < left + int(f.size.width) && py >= top && py < top + int(f.size.height);
      (in ? orange : outside) += text;
    }
  EXPECT_GT(orange, 200) << "the caption's text in its colour";
  // This also needs the rest of the meeting window to be free of similar orange, so a new element
  // in that colour would fail here although the caption is right.
  EXPECT_EQ(outside, 0) << "nothing of it outside the banner";
}

}  // namespace sign_in_test
