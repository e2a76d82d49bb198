// The meeting window's set-up and teardown over the scripted room and the recording
// neighbours: the hand-over order, the initial window state, the local user without a
// camera, the run information, the message panel and alert, observers, the teardown, and
// the toolbar as a table over configuration, login and rights; headless, and the window
// live on Xvfb.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/RoomDevices.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/Renderer.h"
#include "platform/appkit/TextSystem.h"
#include "platform/appkit/X11Backend.h"
#include "platform/camera/Camera.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/PngPicture.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiFakes.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/join/KQJoinDropdownService.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/app/shell/ShellPlaceholders.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/ConfRecorderAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/tagOEMInfoObj.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/WindowAdditions.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/meeting/VideoAreaPanel.h"
#include "ui/meeting/members/KQViewMeetingUserCtrl.h"

namespace {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;

// The scripted rooms list the local user under this id. Expected log lines spell the numbers out,
// as in "Room.UserVideoState(4001,1,2)" and "OnUserEnter(4002)", so changing either constant means
// changing those strings as well.
constexpr uint32_t kLocal = 4001;
constexpr uint32_t kGuest = 4002;

// Formats a log for a failure message, one indented entry per line. An empty log gives an empty
// string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

// Gives the position of the first exact match, or -1 when the line was not logged. Checks of the
// form EXPECT_GE(IndexOf(...), 0) therefore read as "was logged", and a line repeated later does
// not move the result.
long IndexOf(const std::vector<std::string>& lines, const std::string& line) {
  auto at = std::find(lines.begin(), lines.end(), line);
  return at == lines.end() ? -1 : static_cast<long>(at - lines.begin());
}

// The panels of the window itself, recording what the window asks of them into one log.
template <class Interface>
class RecordingPanel : public Interface {
 public:
  // The log is borrowed, not owned, and must outlive the panel. In the fixture it is the first
  // member, so it is destroyed after everything that writes to it.
  RecordingPanel(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
  // Hands out the one view made with the panel, so repeated requests from the window get the same
  // object and its place in the view tree holds.
  std::shared_ptr<NSView> view() override { return m_view; }
  void languageChanged() override { m_log->push_back(m_name + ".languageChanged()"); }
  void destroy() override { m_log->push_back(m_name + ".destroy()"); }

 protected:
  std::string m_name;
  std::vector<std::string>* m_log;
  std::shared_ptr<NSView> m_view = NSView::make(NSMakeRect(0, 0, 200, 150));
};

// Writes the camera count into the log line because the window may take a channel away from the
// local user first. The count is read during the call, so the line shows what the list was told at
// that moment.
class RecordingMemberList final : public RecordingPanel<IMeetingUserPanel> {
 public:
  using RecordingPanel::RecordingPanel;
  // The local user as the list receives it: its id and its cameras.
  void OnUserEnter(const std::shared_ptr<RoomUserInfoObj>& user) override {
    // A user without a channel manager, or a manager without a map, counts as zero cameras. The
    // guest of the hand-over test, with no camera ids, is expected as "cameras 0".
    auto cameras = user->vclMgr ? user->vclMgr->getChannelMap() : nullptr;
    m_log->push_back("MeetingUser.OnUserEnter(" + std::to_string(user->dwUserID) + ", cameras " +
                     std::to_string(cameras ? cameras->count() : 0) + ")");
  }
};

class RecordingStatusBar final : public RecordingPanel<IStatusBarPanel> {
 public:
  using RecordingPanel::RecordingPanel;
  void initStatusBar() override { m_log->push_back("StatusBar.initStatusBar()"); }
};

// Installs the recording panels through the factory; the shells come back after.
class RecordingPanels {
 public:
  // The makers capture the log pointer by value, so they stay usable after the constructor
  // returns. Each one logs its "make" line before it builds the panel, which puts creation and
  // later calls into one sequence that a test can check for order.
  explicit RecordingPanels(std::vector<std::string>* log) {
    MeetingPanelFactory::setLayoutForLRMaker([log] {
      log->push_back("make LayoutForLR");
      return std::make_shared<RecordingPanel<IMeetingLayoutForLR>>("LayoutForLR", log);
    });
    MeetingPanelFactory::setMeetingUserMaker([log] {
      log->push_back("make MeetingUser");
      return std::make_shared<RecordingMemberList>("MeetingUser", log);
    });
    MeetingPanelFactory::setChatMaker([log] {
      log->push_back("make Chat");
      return std::make_shared<RecordingPanel<IChatPanel>>("Chat", log);
    });
    MeetingPanelFactory::setVideoAreaMaker([log] {
      log->push_back("make VideoArea");
      return std::make_shared<RecordingPanel<IVideoAreaPanel>>("VideoArea", log);
    });
    MeetingPanelFactory::setStatusBarMaker([log] {
      log->push_back("make StatusBar");
      return std::make_shared<RecordingStatusBar>("StatusBar", log);
    });
  }
  // Clearing the makers also drops the lambdas that hold the log pointer, and this happens while
  // the log still exists, since the fixture declares the log before this object.
  ~RecordingPanels() {
    MeetingPanelFactory::setLayoutForLRMaker(nullptr);
    MeetingPanelFactory::setMeetingUserMaker(nullptr);
    MeetingPanelFactory::setChatMaker(nullptr);
    MeetingPanelFactory::setVideoAreaMaker(nullptr);
    MeetingPanelFactory::setStatusBarMaker(nullptr);
  }
};

// The client configuration the window reads, in place of the core's while it lives.
class ClientConfigFile final {
 public:
  // Remembers the shared configuration first, then writes an empty root element, loads it and
  // publishes an adaptor over it. The temporary stream closes at the end of its statement, so the
  // text is on disk before LoadConfigXml reads it.
  ClientConfigFile() : m_saved(ConfDataContainerAdaptor::getInstance()->config) {
    std::ofstream(m_dir / "config.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n</root>\n";
    m_config.SetConfigPath((m_dir / "config.xml").c_str(), m_dir.path().c_str());
    m_config.LoadConfigXml();
    // The adaptor gets the address of m_config, so m_config is declared before m_adaptor and
    // destroyed after it. Swapping the two members would reverse that.
    m_adaptor = std::make_shared<ConfConfigAdaptor>(&m_config);
    ConfDataContainerAdaptor::getInstance()->config = m_adaptor;
  }
  // Puts back whatever was shared when this object was built, also after Unreadable(). Objects of
  // this class must therefore end in the reverse order of their creation: one made inside a test
  // loop hands back to the fixture's own.
  ~ClientConfigFile() { ConfDataContainerAdaptor::getInstance()->config = m_saved; }
  // A copy would put the saved configuration back a second time, and its adaptor would still refer
  // to the m_config of the first object.
  ClientConfigFile(const ClientConfigFile&) = delete;
  ClientConfigFile& operator=(const ClientConfigFile&) = delete;
  // Reads the stored configuration, changes three values and writes it back, so the other settings
  // keep what the load gave them. The window reads it during the hand-over, so call this before
  // Enter(). A failed ASSERT_TRUE ends this method, not the test that called it.
  void Set(bool video, int mode, int active) {
    ClientConfigObj config;
    m_adaptor->ReadClientConfig(&config);
    config.config->bEnableVideo = video;
    config.nInitWndMode = mode;
    config.nInitWndDataActive = active;
    ASSERT_TRUE(m_adaptor->WriteClientConfig(&config));
  }
  // The window then finds no configuration at all.
  void Unreadable() { ConfDataContainerAdaptor::getInstance()->config = nullptr; }

 private:
  std::shared_ptr<ConfConfigAdaptor> m_saved;
  testsupport::TempDir m_dir;
  CConfConfig m_config;
  std::shared_ptr<ConfConfigAdaptor> m_adaptor;
};

// Holds the surroundings of one meeting window. Members are destroyed in reverse order, the room
// first and the log last, and TearDown has destroyed the window before that begins. A new member
// that others write to or point at belongs above them.
class MeetingFrame : public ::testing::Test {
 protected:
  // Run-loop time stands still unless a test calls NSRunLoop::advance, so deferred work runs at a
  // moment the test chooses. The loops that wait for other processes use the steady clock instead.
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }

  // The fixture's members are already built here, so the temporary home is in place when the user
  // defaults are reset.
  void SetUp() override {
    NSUserDefaults::resetStandardUserDefaults();
    // The backend is a pointer to a fixture member, which is why TearDown sets it to null before
    // the member is destroyed.
    platform::camera::SetCameraBackend(&cameras);
    frames.install();
  }

  void TearDown() override {
    // The window goes first, while the room, the panels and the fakes it talks to still exist.
    // Tests that loop over rows have already destroyed theirs, so this also runs with no window
    // left.
    KQWndMainFrameCtrl::destroyMainFrame();
    KQWndLoginCtrl::resetInstance();
    // The front service is shared by the whole process and outlives the fixture. Without the
    // reset, the values set by the join-history test would decide what later tests keep.
    MeetingFrontService::instance()->useCodeJoinMeeting = false;
    MeetingFrontService::instance()->meetingType = 0;
    // Runs whatever the teardown queued while the fixture's members are still alive. Left in the
    // loop, that work would run in a later test, after those members are gone.
    platform::ProcessMainLoop().RunUntilIdle();
    platform::camera::SetCameraBackend(nullptr);
    NSUserDefaults::resetStandardUserDefaults();
  }

  // Lists one virtual camera. Call it before Enter(): the hand-over looks at the list and
  // withdraws a video channel of the local user when it is empty.
  void AddCamera() { cameras.Add({"cam0", "Camera", "test camera"}, {{640, 640, 1, 480, 480, 1}}); }

  // The start-up window's hand-over.
  std::shared_ptr<KQWndMainFrameCtrl> Enter() {
    // The same four steps that the hand-over test runs one by one, in the same order. The panels
    // are made by the second step, so panel makers, room, configuration and defaults must be set
    // before this call. The loop is then run until idle, so a test can read the logs at once.
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    frames.openCameraAndMicrophoneIfNeed();
    platform::ProcessMainLoop().RunUntilIdle();
    return KQWndMainFrameCtrl::instance();
  }

  std::vector<std::string> log;
  testsupport::TempHome home;
  platform::camera::VirtualCameras cameras;
  testsupport::FakeMeetingServices services;
  RecordingPanels panels{&log};
  testsupport::FakeHomeWindow homeWindow{&log};
  ClientConfigFile config;
  MainFrameClass frames;
  // One room at a time: a test that needs other participants replaces it.
  ScriptedMeetingRoom& UseRoom(const std::vector<ScriptedParticipant>& participants,
                               const testsupport::ScriptedRoles& roles = {{"attendee", {"Audio", "Video", "Chat"}}}) {
    // The old room is dropped before the new one is built. A plain assignment would construct the
    // second while the first still existed.
    room.reset();
    room = std::make_unique<ScriptedMeetingRoom>(participants, roles);
    return *room;
  }
  // In a participant the fourth value is the user right, and the list at the end holds the camera
  // ids. By default the local user has right 2 and neither user has a camera. The roles map a role
  // name to its permissions.
  std::unique_ptr<ScriptedMeetingRoom> room = std::make_unique<ScriptedMeetingRoom>(
      std::vector<ScriptedParticipant>{{kLocal, "me", "attendee", 2, 0, 1, {}}, {kGuest, "guest", "attendee", 1, 0, 1, {}}},
      testsupport::ScriptedRoles{{"attendee", {"Audio", "Video", "Chat"}}});
};

TEST_F(MeetingFrame, HandOverBuildsInOrderAndSendsNothingBeforeTheMeetingStarts) {
  AddCamera();
  config.Set(true, 1, 0);
  // Set before the hand-over, because openCameraAndMicrophoneIfNeed acts on it. Together with
  // camera id 1 of the local user below, it leads to the single room call expected at the end.
  KQDataManager::shared().setIsOpenCamera(true);
  UseRoom({{kLocal, "me", "attendee", 2, 0, 1, {1}}, {kGuest, "guest", "attendee", 1, 0, 1, {}}});
  frames.instanceAndInitAction();
  // The test writes its own markers into the log that the panels use, so its steps can be ordered
  // against their calls.
  log.push_back("initAction done");
  auto ctrl = KQWndMainFrameCtrl::instance();
  ASSERT_TRUE(ctrl->meetingRoomActionAdaptor()) << "the adaptor exists before any panel";
  EXPECT_FALSE(ctrl->isWindowLoaded());
  frames.showKQWindow();
  platform::ProcessMainLoop().RunUntilIdle();
  // The comparison is with an empty list, so even a harmless query of the room before the start
  // would fail here.
  EXPECT_EQ(room->Calls(), std::vector<std::string>{}) << "the window spoke to the room before it started";
  log.push_back("startMeetingRoom");
  frames.startMeetingRoom();
  ASSERT_TRUE(room->Play({"OnUserEnter(4002)"}));
  frames.openCameraAndMicrophoneIfNeed();
  platform::ProcessMainLoop().RunUntilIdle();

  // Awake makes the panels in table order, the window load builds the toolbar, then the
  // show hooks run: step 3, the member list gets the local user, the status bar starts.
  const std::vector<std::string> order = {"initAction done",
                                          "make LayoutForLR",
                                          "make MeetingUser",
                                          "make Chat",
                                          "make VideoArea",
                                          "make StatusBar",
                                          "step 3",
                                          "MeetingUser.OnUserEnter(4001, cameras 1)",
                                          "StatusBar.initStatusBar()",
                                          "startMeetingRoom",
                                          "MeetingUser.OnUserEnter(4002, cameras 0)"};
  // Starts below the first index so that a step at position 0 passes. A missing step has index -1,
  // which is not greater than last, so absence fails like a wrong order. With steps at 0 and 1 and
  // the third missing, -1 > 1 fails and std::max keeps last at 1 for the steps that follow.
  long last = -1;
  for (const std::string& step : order) {
    const long at = IndexOf(log, step);
    EXPECT_GT(at, last) << step << " out of order in\n" << Joined(log);
    last = std::max(last, at);
  }
  // The whole call list is compared, so opening camera 1 of the local user is the one thing the
  // room was asked during the hand-over.
  EXPECT_EQ(room->Calls(), std::vector<std::string>{"Room.UserVideoState(4001,1,2)"});
  ASSERT_TRUE(services.dataArea);
  ASSERT_TRUE(services.recordingToolItem) << "the toolbar was built at window load";
  // The fake tool item holds the text the window gave it. Comparing with the adaptor's own text
  // avoids tying the test to a particular time.
  EXPECT_EQ(services.recordingToolItem->elapsed->stringValue(), ConfRecorderAdaptor::instance()->clockText())
      << "the recorder's clock shows in the recording tool item";
  EXPECT_EQ(services.recordingToolItem->elapsed->stringValue().size(), 8u);
  EXPECT_GE(IndexOf(services.log, "SystemSet.initDefaultCarema()"), 0) << Joined(services.log);
  EXPECT_TRUE(KQDataManager::shared().isInMeeting());
  EXPECT_EQ(IMeetingWindow::instance(), ctrl.get());
  EXPECT_TRUE(ctrl->exitWindowController);
  EXPECT_TRUE(ctrl->infoAlertWindowController) << "awake makes the information alert";
  auto signInBar = titleBarContainerView(*ctrl->signInWindow);
  ASSERT_TRUE(signInBar) << "the sign-in window has a title bar";
  auto barColour = bl_backgroundColor(*signInBar);
  EXPECT_TRUE(barColour && barColour->isEqual(kq_rgbByHexString("2D71D7").get()));
}

// The first values after the name are what goes in, from readable to active. The rest, from
// productType on, are what the window must make of them. In the unreadable row video, mode and
// active are not written anywhere.
struct InitialStateRow {
  const char* name;
  bool readable;
  bool video;
  int mode, active;
  int productType;
  bool enableLayout;
  int layoutMode, tabData, splitData;
};

// The window's own video area (not the recording panel): it fills the centre, and the
// room's videos reach its tiles through the panel's entry points.
TEST_F(MeetingFrame, TheVideoAreaFillsTheCentreAndTakesTheRoomsVideos) {
  // The tiles measure their names: fixed metrics, no fontconfig, for this test only.
  struct FixedMetrics {
    // An object rather than two calls, because a failed ASSERT returns from the test at once and
    // the destructor still switches back to Pango for the tests after it.
    FixedMetrics() { TextSystem::useFixedMetrics(); }
    ~FixedMetrics() { TextSystem::usePango(); }
  } metrics;
  // Withdraws the recording maker that the fixture installed, so the factory falls back to the
  // real panel. It has to come before Enter(), which makes the panels.
  MeetingPanelFactory::setVideoAreaMaker(nullptr);
  UseRoom({{kLocal, "me", "attendee", 1, 0, 1, {}}, {kGuest, "guest", "attendee", 1, 0, 1, {0}}});
  auto ctrl = Enter();
  auto panel = std::dynamic_pointer_cast<VideoAreaPanel>(ctrl->viewCtrl_VideoArea);
  ASSERT_TRUE(panel) << "the window makes its video area";
  ASSERT_TRUE(services.layoutForLCR);
  auto centre = services.layoutForLCR->view_Center();
  EXPECT_EQ(panel->view()->superview(), centre);
  EXPECT_EQ(panel->view()->frame().size.width, centre->bounds().size.width);
  EXPECT_EQ(panel->view()->frame().size.height, centre->bounds().size.height);
  auto area = panel->area();
  // The area is wired to the scripted room by hand. The media processor is a function that looks
  // up the current room on each call, so it follows the room member and does not keep a pointer of
  // its own.
  area->renderManagers = room->RenderManagers();
  area->mediaProcessor = [this] { return room->MultiAV(); };
  area->setSplitAndWndState(4, ctrl->MainframeWndState);
  ctrl->viewCtrl_VideoArea->addUserVideo(kGuest, 0);
  ASSERT_FALSE(area->viewContainer_VideoItems.empty());
  EXPECT_EQ(area->viewContainer_VideoItems[0]->userID, kGuest);
  EXPECT_TRUE(ctrl->viewCtrl_VideoArea->onUserVideoState(kGuest, 0, 0));
  EXPECT_EQ(area->viewContainer_VideoItems[0]->userID, 0) << "a stopped camera empties its tile";
  EXPECT_FALSE(ctrl->viewCtrl_VideoArea->onUserVideoState(kGuest, 2, 9)) << "no such camera";
  // The tile is filled again first. The stop above left it empty, and the check after the leave
  // would otherwise pass without OnUserLeave doing anything.
  ctrl->viewCtrl_VideoArea->addUserVideo(kGuest, 0);
  ctrl->viewCtrl_VideoArea->OnUserLeave(kGuest);
  EXPECT_EQ(area->viewContainer_VideoItems[0]->userID, 0) << "a leave empties its tile";
}

TEST_F(MeetingFrame, InitialWindowStateFollowsTheClientConfiguration) {
  // With video off, the configured mode 3 and data 2 are ignored and the window starts in mode 1
  // with tab and split 0. In mode 3 the data value decides: 0 gives tab 0 with split 4, while 2
  // gives tab 2 with split 0. An unreadable configuration gives mode 1 and product type 0.
  const InitialStateRow rows[] = {
      {"video off", true, false, 3, 2, 2, false, 1, 0, 0},
      {"mode 1", true, true, 1, 2, 0, true, 1, 2, 0},
      {"mode 3, data 0", true, true, 3, 0, 0, true, 3, 0, 4},
      {"mode 3, data 2", true, true, 3, 2, 0, true, 3, 2, 0},
      {"other mode", true, true, 2, 1, 1, false, 2, 1, 3},
      {"unreadable", false, true, 3, 0, 0, false, 1, 0, 0},
  };
  for (const InitialStateRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Made anew for each row, over the fixture's own configuration, and undone at the end of the
    // row. The controller is declared after it and so is released first.
    ClientConfigFile own;
    if (row.readable)
      own.Set(row.video, row.mode, row.active);
    else
      own.Unreadable();
    auto ctrl = Enter();
    EXPECT_EQ(ctrl->productType(), row.productType);
    EXPECT_EQ(ctrl->isEnableWndLayout, row.enableLayout);
    EXPECT_EQ(ctrl->MainframeWndState->layoutMode, row.layoutMode);
    // The start state as the panels take it (recording takes the tab from the tab bar).
    auto applied = services.dataArea->lastState;
    // With no readable configuration a state need not have been applied, so null is accepted for
    // that row alone. For the others a missing state is a failure.
    ASSERT_TRUE(applied || !row.readable);
    if (applied) {
      EXPECT_EQ(applied->tabArea->userData, row.tabData);
      EXPECT_EQ(applied->splitArea->userData, row.splitData);
    }
    // Once as the window loads (the main menu's meeting entries), once more for a readable
    // configuration's initial state.
    EXPECT_EQ(std::count(services.log.begin(), services.log.end(), "MainMenu.setEnabledLayoutMenu(YES)"),
              row.readable ? 2 : 1);
    // The log is emptied after the window is gone, so the menu calls counted in the next row start
    // from zero.
    KQWndMainFrameCtrl::destroyMainFrame();
    services.log.clear();
  }
}

// The local right 1 makes a listener and rights 2 and 3 do not. The last row repeats right 1
// without a configuration and expects false, so the right alone is not enough.
TEST_F(MeetingFrame, ListenerIsTheLocalRoleOneWithAReadableConfiguration) {
  struct Row {
    const char* name;
    uint8_t right;
    bool readable;
    bool listener;
  } const rows[] = {
      {"listener", 1, true, true},
      {"attender", 2, true, false},
      {"chair", 3, true, false},
      {"listener, no configuration", 1, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseRoom({{kLocal, "me", "attendee", row.right, 0, 1, {}}});
    ClientConfigFile file;
    if (row.readable)
      file.Set(true, 1, 0);
    else
      file.Unreadable();
    // The pointer that Enter() returns is a temporary and is gone after this statement. The test
    // then holds no reference when the window is destroyed below.
    EXPECT_EQ(Enter()->isListener, row.listener);
    KQWndMainFrameCtrl::destroyMainFrame();
  }
}

// Without a camera the local user is listed without video; the channel goes before the
// member list hears of the user.
TEST_F(MeetingFrame, WithoutACameraTheLocalUserEntersTheListWithoutVideo) {
  // The pass without a camera comes first, because AddCamera adds to a list that lasts for the
  // whole test. In the other order both passes would have a camera.
  for (bool withCamera : {false, true}) {
    SCOPED_TRACE(withCamera ? "a camera listed" : "no camera listed");
    // The local user has two channels, 0 and 1. With a camera listed both reach the member list,
    // and without one a single channel is left, so the expected counts are 2 and 1.
    UseRoom({{kLocal, "me", "attendee", 2, 0, 1, {0, 1}}});
    if (withCamera) AddCamera();
    // Cleared so that the line looked for below can only come from this pass.
    log.clear();
    Enter();
    EXPECT_GE(IndexOf(log, withCamera ? "MeetingUser.OnUserEnter(4001, cameras 2)" : "MeetingUser.OnUserEnter(4001, cameras 1)"), 0)
        << Joined(log);
    KQWndMainFrameCtrl::destroyMainFrame();
  }
}

TEST_F(MeetingFrame, RunInformationHoldsTheRoomServersJoinedAndIsResetOnLeaving) {
  auto roomInfo = std::make_shared<RoomInfoObj>();
  roomInfo->dwRoomID = 88001;
  roomInfo->strRoomName->setString("Board");
  // Two servers show how the addresses are joined: each link ends in its own semicolon and they
  // are put together without anything between, as the expected "configRoomSrvAddr" value shows.
  for (const char* link : {"tcp:10.0.0.1:1089;", "tcp:10.0.0.2:1089;"}) {
    auto service = std::make_shared<RoomServiceInfoObj>();
    service->strSrvAddr->setString(link);
    roomInfo->lsService->addObject(service);
  }
  ConfDataContainerAdaptor::getInstance()->setCurrentRoomInfo(roomInfo);
  LoginParamObj login;
  login.strLoginAddrLink->setString("tcp:10.0.0.9:1089;");
  login.strUserPassword->setString("user-secret-71");
  login.strRoomPassword->setString("room-secret-72");
  login.token->setString("token-secret-73");
  ConfDataContainerAdaptor::getInstance()->setLoginParamToCache(&login);
  auto ctrl = Enter();
  auto& defaults = NSUserDefaults::standardUserDefaults();
  // The run information is kept in clear for the crash report: no secret goes with it.
  ASSERT_TRUE(defaults.synchronize());
  const std::string stored = testsupport::ReadFile(defaults.path());
  // Finding the login address proves that the file holds the run information. On an empty file the
  // searches after it would pass without showing anything.
  EXPECT_NE(stored.find("tcp:10.0.0.9:1089;"), std::string::npos) << stored;
  for (const char* secret : {"user-secret-71", "room-secret-72", "token-secret-73"})
    EXPECT_EQ(stored.find(secret), std::string::npos) << secret;
  auto value = [&defaults](const char* key) {
    auto text = defaults.stringForKey(key);
    return text ? text->utf8() : std::string("<none>");
  };
  EXPECT_EQ(value("configRoomSrvAddr"), "tcp:10.0.0.1:1089;tcp:10.0.0.2:1089;");
  EXPECT_EQ(value("configRoomID"), "88001");
  EXPECT_EQ(value("configRoomName"), "Board");
  EXPECT_EQ(value("configUserRight"), "2");

  // Leaving writes a neutral value over each key and does not remove it: ";" for the texts and "0"
  // for the numbers.
  frames.quitMeetingRoom();
  const std::pair<const char*, const char*> reset[] = {
      {"configRoomSrvAddr", ";"}, {"configLastloginSrvAddr", ";"}, {"configUserRight", "0"},
      {"configRoomID", "0"},      {"configRoomName", ";"},         {"configDataState", "0"}};
  for (const auto& [key, empty] : reset) EXPECT_EQ(value(key), empty) << key;
  // The container is shared by the whole process, so the room and the login set above are replaced
  // by empty ones for the tests that follow.
  ConfDataContainerAdaptor::getInstance()->setCurrentRoomInfo(std::make_shared<RoomInfoObj>());
  LoginParamObj empty;
  ConfDataContainerAdaptor::getInstance()->setLoginParamToCache(&empty);
}

// A responder that answers one action, as a panel's target would.
class ActionTarget final : public NSResponder {
 public:
  // Accepts whatever action it is sent and reports it as handled. The sender is not recorded, so
  // the tests compare names and their order only.
  bool performAction(const std::string& action, const Id&) override {
    performed.push_back(action);
    return true;
  }
  std::vector<std::string> performed;
};

TEST_F(MeetingFrame, MessagePanelShowsATextOnceAndFallsBackToItsOwnButton) {
  auto ctrl = Enter();
  auto target = std::make_shared<ActionTarget>();
  const std::string custom = "Retry";

  ctrl->sheetMsg("first", nullptr, nullptr, "");
  ASSERT_TRUE(ctrl->wnd_SheetMsg->isVisible());
  EXPECT_EQ(ctrl->wnd_SheetMsg->parentWindow(), ctrl->window()) << "a child window above the meeting window";
  EXPECT_EQ(ctrl->wnd_SheetMsg->parentWindow()->childWindows().size(), 1u);
  EXPECT_EQ(ctrl->btn_SheetOK->title(), KQCommonString::getCommonStringByKey("mainframeWnd_btn_IKnow")->utf8())
      << "nil button text";
  // A title set by hand serves as a probe. If the repeated text filled the panel again, the title
  // would become "Retry" and the next check would fail.
  ctrl->btn_SheetOK->setTitle("changed meanwhile");
  ctrl->sheetMsg("first", &custom, target, "onRetry");
  EXPECT_EQ(ctrl->btn_SheetOK->title(), "changed meanwhile") << "the same text again left the panel as it was";

  ctrl->sheetMsg("second", &custom, target, "");
  EXPECT_EQ(ctrl->Lab_SheetMsg->stringValue(), "second");
  EXPECT_EQ(ctrl->btn_SheetOK->title(), "Retry");
  // This click has a target but an empty action name. The panel must close itself and leave the
  // target's list empty.
  ctrl->btn_SheetOK->performClick();
  EXPECT_TRUE(target->performed.empty()) << "a target without an action is not sent anything";
  EXPECT_FALSE(ctrl->wnd_SheetMsg->isVisible()) << "onIKnow closed the panel";
  EXPECT_EQ(ctrl->wnd_SheetMsg->parentWindow(), nullptr) << "a closed panel leaves its parent";

  // Another new text, so that the rule for repeated texts plays no part and the panel takes over
  // the action name that the click then sends.
  ctrl->sheetMsg("third", &custom, target, "onRetry");
  ctrl->btn_SheetOK->performClick();
  EXPECT_EQ(target->performed, std::vector<std::string>{"onRetry"});
}

// A recorder that records when asked.
class RunningRecorder final : public IConfRecorder {
 public:
  // The comma expression sets the state to 2 and then returns 1, the value the test below expects
  // from the adaptor's startRecord().
  int32_t StartRecord() override { return state = 2, 1; }
  void StopRecord() override { state = 0; }
  void PauseRecord() override {}
  void ResumeRecord() override {}
  uint32_t GetRecordState() override { return state; }
  void Reserved1() override {}
  void SetLocalAudioState(bool) override {}
  void Reserved2() override {}
  bool UpdateRecordStream(uint32_t, uint8_t, uint8_t, bool, uint32_t) override { return true; }
  std::string GetRecordFilePath() override { return ""; }
  uint64_t GetRecordTime() override { return 0; }
  void SetMixFlag(bool) override {}
  uint32_t state = 0;
};

TEST_F(MeetingFrame, EndAlertStopsALocalRecordingWithNoAlertShown) {
  RunningRecorder recorder;
  // The hand-over is run step by step here, because the recorder has to be put into the controller
  // after it exists and before showKQWindow loads the window.
  frames.instanceAndInitAction();
  auto ctrl = KQWndMainFrameCtrl::instance();
  ctrl->confRecorder = std::make_shared<ConfRecorderAdaptor>(&recorder, nullptr);
  frames.showKQWindow();
  ASSERT_EQ(ctrl->confRecorder->startRecord(), 1);
  // Brought up on purpose, so that the check for it being hidden after endAlertMsg() has something
  // to detect.
  ctrl->wnd_RecordComplete->makeKeyAndOrderFront();
  // States the case under test: endAlertMsg() is called with no alert to end, and the recording
  // must still be stopped.
  ASSERT_FALSE(ctrl->wnd_AlertMsg->isVisible());
  services.log.clear();

  ctrl->endAlertMsg();
  EXPECT_GE(IndexOf(services.log, "RecordingItem.stopRecord()"), 0) << Joined(services.log);
  EXPECT_FALSE(ctrl->wnd_RecordComplete->isVisible());
  // The recorder is a local of this test, while the window lasts until TearDown. Recording is
  // therefore ended before the recorder goes out of scope.
  ctrl->confRecorder->stopRecord();
}

// Any invitation-permission notification closes the invitation window; when invitation
// is no longer allowed the no-permission message shows first.
TEST_F(MeetingFrame, InvitationNotificationClosesTheInvitationWindow) {
  struct Row {
    const char* name;
    std::set<std::string> permissions;
    bool message;
  } const rows[] = {
      {"invitation still allowed", {"Audio", "OnlineInvitation"}, false},
      {"invitation withdrawn", {"Audio"}, true},
  };
  const std::string tip = KQCommonString::getCommonStringByKey("MeetingInsideNotPermissionTip")->utf8();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Both rows have Audio and differ in "OnlineInvitation" alone, so the message can be traced to
    // that one permission.
    UseRoom({{kLocal, "me", "attendee", 2, 0, 1, {}}}, {{"attendee", row.permissions}});
    auto ctrl = Enter();
    ASSERT_TRUE(services.invitationWindow);
    // Opened first, since a window that was not visible would pass the check below whether or not
    // the notification closed it.
    services.invitationWindow->showKQWindow();
    NSNotificationCenter::defaultCenter().postNotification("KQOnlineInvitationNotify");
    platform::ProcessMainLoop().RunUntilIdle();
    EXPECT_FALSE(services.invitationWindow->visible);
    EXPECT_GE(IndexOf(services.log, "Invitation.close()"), 0) << Joined(services.log);
    EXPECT_EQ(ctrl->wnd_SheetMsg->isVisible(), row.message);
    if (row.message) {
      EXPECT_EQ(ctrl->Lab_SheetMsg->stringValue(), tip);
    }
    // The test lets go of its own reference before the window is destroyed, so the controller of
    // this row does not live on into the next one.
    ctrl.reset();
    KQWndMainFrameCtrl::destroyMainFrame();
    services.log.clear();
  }
}

// The alert runs modally until it is ended; a new alert ends the one before.
TEST_F(MeetingFrame, ModalAlertRunsUntilItEnds) {
  auto ctrl = Enter();
  auto target = std::make_shared<ActionTarget>();
  bool seenVisible = false;
  // Queued before the alert, because alertMsg() does not return until the alert has ended. The
  // modal loop runs this task, which notes that the alert is visible, clicks the button and ends
  // it. Only then does alertMsg() return and the checks after it run.
  NSRunLoop::post([&] {
    seenVisible = ctrl->wnd_AlertMsg->isVisible();
    ctrl->btn_AlertOK->performClick();
    // The click alone would not end the alert here: its target just records the action name.
    // Without this call the modal loop would go on running.
    ctrl->endAlertMsg();
  });
  ctrl->alertMsg("The room is closed", "OK", target, "onClosedOK", false);
  EXPECT_TRUE(seenVisible) << "the alert ran as a modal window";
  EXPECT_FALSE(ctrl->wnd_AlertMsg->isVisible());
  EXPECT_EQ(ctrl->lab_AlertMsg->stringValue(), "The room is closed");
  EXPECT_EQ(target->performed, std::vector<std::string>{"onClosedOK"}) << "the button sends what it was given";
}

TEST_F(MeetingFrame, AfterDestroyALanguageChangeRetextsNothing) {
  auto ctrl = Enter();
  log.clear();
  // Posted once while the meeting runs, to show that the notification does reach the panels. The
  // silence after destroy() then means that the observers are gone.
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_GE(IndexOf(log, "MeetingUser.languageChanged()"), 0) << "a running meeting is re-texted";

  // The controller is destroyed through the test's own pointer and stays alive because that
  // pointer still holds it. This is the state in which an observer left behind would be called.
  ctrl->destroy();
  // Both logs are emptied after destroy(), so that what the teardown itself logged is not taken
  // for an answer to the notification.
  log.clear();
  services.log.clear();
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_TRUE(log.empty()) << Joined(log);
  EXPECT_TRUE(services.log.empty()) << Joined(services.log);
}

// The controller lives on after destroy until it is released: a permission change then
// reaches none of its handlers.
TEST_F(MeetingFrame, AfterDestroyAPermissionChangeReachesNothing) {
  // The role lacks "OnlineInvitation", which is the case where a running meeting shows the message
  // and closes the invitation window. Neither may happen after destroy().
  UseRoom({{kLocal, "me", "attendee", 2, 0, 1, {}}}, {{"attendee", {"Audio"}}});
  auto ctrl = Enter();
  ASSERT_TRUE(services.invitationWindow);
  ctrl->destroy();
  // Shown after destroy(), so that the teardown cannot have hidden it. If it is still visible at
  // the end, no handler closed it.
  services.invitationWindow->showKQWindow();
  services.log.clear();
  for (const char* name : {"KQOnlineInvitationNotify", kNotificationPermissionChange})
    NSNotificationCenter::defaultCenter().postNotification(name);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_TRUE(services.invitationWindow->visible);
  EXPECT_TRUE(services.log.empty()) << Joined(services.log);
  EXPECT_FALSE(ctrl->wnd_SheetMsg->isVisible()) << "no message for a meeting that was left";
}

// The program's shell hands over to the installed meeting window and, leaving the
// meeting for the login window (a launch link during a meeting), leaves no meeting on
// screen and asks the home window for the login window; the window's own close shows
// the home window.
TEST_F(MeetingFrame, ShellEntersTheMeetingWindowAndLeavesIt) {
  ShellPlaceholders shell;
  shell.install();
  for (bool toLogin : {true, false}) {
    SCOPED_TRACE(toLogin ? "the shell leaves for login" : "the window's close button");
    log.clear();
    shell.openMeeting();
    platform::ProcessMainLoop().RunUntilIdle();
    ASSERT_TRUE(KQWndMainFrameCtrl::bExistInstance());
    // A weak pointer, so that the test does not keep the window alive itself. After leaving,
    // either a released window or a hidden one is accepted.
    std::weak_ptr<NSWindow> meeting = shell.meetingWindow();
    ASSERT_EQ(meeting.lock(), KQWndMainFrameCtrl::instance()->window());
    EXPECT_TRUE(meeting.lock()->isVisible());
    EXPECT_EQ(shell.currentStep(), IShellWindows::kStepInMeeting);
    if (toLogin) {
      shell.quitMeetingRoom();
    } else {
      // The close button opens the exit window; its leave button leaves.
      KQWndMainFrameCtrl::instance()->windowCloseAction();
      ASSERT_TRUE(services.exitWindow);
      services.exitWindow->pressLeave();
    }
    platform::ProcessMainLoop().RunUntilIdle();
    EXPECT_FALSE(KQWndMainFrameCtrl::bExistInstance());
    EXPECT_TRUE(meeting.expired() || !meeting.lock()->isVisible());
    // The last the home window was asked: the login window, or itself.
    std::string last;
    // Other lines may stand in the log, and the home window may be asked more than once. The loop
    // keeps the last of the two requests, which decides what the user is left looking at.
    for (const auto& line : log)
      if (line == "back to login" || line == "home shown") last = line;
    EXPECT_EQ(last, toLogin ? "back to login" : "home shown") << Joined(log);
  }
}

// Leaving drops the controller with everything it made: no panel, window controller or
// observer outlives it, and nothing the room or the centre posts reaches it.
TEST_F(MeetingFrame, LeavingReleasesTheWindowItsPanelsAndItsObservers) {
  std::weak_ptr<KQWndMainFrameCtrl> weakCtrl;
  std::weak_ptr<IMeetingDataAreaCtrl> weakDataArea;
  std::weak_ptr<IMeetingUserPanel> weakUsers;
  {
    // The strong pointer lives in an inner block and is gone before the meeting is left. Held any
    // longer, it would keep the controller alive and make the expiry checks fail.
    auto ctrl = Enter();
    weakCtrl = ctrl;
    weakDataArea = ctrl->viewCtrl_MeetingDataArea;
    weakUsers = ctrl->viewCtrl_MeetingUser;
  }
  // The fake services keep a strong pointer to the data area for tests to look at. It is dropped
  // so that the window is the only owner left to be checked.
  services.dataArea.reset();
  frames.quitMeetingRoom();
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_FALSE(KQWndMainFrameCtrl::bExistInstance());
  EXPECT_TRUE(weakCtrl.expired()) << "the controller outlived the meeting";
  EXPECT_TRUE(weakUsers.expired());
  EXPECT_TRUE(weakDataArea.expired());
  EXPECT_EQ(IMeetingWindow::instance(), nullptr);
  EXPECT_FALSE(KQDataManager::shared().isInMeeting());
  // Lines logged during the leave are discarded. Whatever appears after the three notifications
  // would come from an observer that is still registered.
  log.clear();
  for (const char* name : {kAppLanguageChanged, kNotificationPermissionChange, kNotificationGiveUpHost})
    NSNotificationCenter::defaultCenter().postNotification(name);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_TRUE(log.empty()) << Joined(log);
}

// The window's own member panel: the local user from the show hook and a participant the
// room announces are listed, and the panel goes with the window.
TEST_F(MeetingFrame, TheMemberPanelListsWhomTheWindowHearsOfAndGoesWithIt) {
  // The rows' names are measured: fixed metrics keep fontconfig's process-wide caches
  // out of the leak check.
  struct FixedMetrics {
    FixedMetrics() { TextSystem::useFixedMetrics(); }
    ~FixedMetrics() { TextSystem::usePango(); }
  } metrics;
  // Makes the factory fall back to the real member panel. As with the video area, this must happen
  // before Enter().
  MeetingPanelFactory::setMeetingUserMaker(nullptr);
  std::weak_ptr<KQViewMeetingUserCtrl> weakPanel;
  {
    NSRunLoop::advance(10000);  // no rebuild request of an earlier test within the throttle
    auto ctrl = Enter();
    auto panel = std::dynamic_pointer_cast<KQViewMeetingUserCtrl>(ctrl->viewCtrl_MeetingUser);
    ASSERT_TRUE(panel);
    // Kept weakly so that it can be asked after the meeting whether the panel is gone. The strong
    // pointers end with the block.
    weakPanel = panel;
    EXPECT_TRUE(panel->view()->isDescendantOf(ctrl->window()->contentView().get()));
    ASSERT_TRUE(room->Play({"OnUserEnter(4002)"}));
    // A new participant does not rebuild the table at once: the rebuild is deferred. Moving the
    // virtual clock by that delay lets it run, and the two ids can then be read.
    NSRunLoop::advance(KQViewMeetingUserCtrl::kDeferredRebuildMs);
    EXPECT_EQ(panel->tableData_AllUser(), (std::vector<uint64_t>{kLocal, kGuest}));
    EXPECT_EQ(panel->participantsCount(), 2);
  }
  frames.quitMeetingRoom();
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_TRUE(weakPanel.expired()) << "the member panel outlived the meeting";
}

TEST_F(MeetingFrame, CameraOpensOnTheLowestMediaIdAndTheMicrophoneWithAudio) {
  // The ids are given as 7, 3, 5, so neither the first nor the last of them is the lowest. The
  // expected call names 3.
  ScriptedMeetingRoom& own = UseRoom({{kLocal, "me", "attendee", 2, 0, 1, {7, 3, 5}}});
  AddCamera();
  KQDataManager::shared().setIsOpenCamera(true);
  // Drops what was recorded before the hand-over, so that the calls read below belong to Enter().
  own.ClearCalls();
  Enter();
  const auto calls = own.Calls();
  EXPECT_GE(IndexOf(calls, "Room.UserVideoState(4001,3,2)"), 0) << Joined(calls);
}

// The join options open only what they name, and the microphone only when the local
// user's audio channel has audio.
TEST_F(MeetingFrame, JoinOptionsOpenTheCameraAndTheMicrophoneTheyName) {
  // The calls are listed in the order they must come, the camera before the microphone. An empty
  // list means that neither device may be touched.
  struct Row {
    const char* name;
    bool camera, microphone, hasAudio;
    std::vector<std::string> calls;
  } const rows[] = {
      {"both, with audio", true, true, true, {"Room.UserVideoState(4001,3,2)", "Room.UserAudioState(4001,6,2)"}},
      {"microphone only", false, true, true, {"Room.UserAudioState(4001,6,2)"}},
      {"microphone without audio", false, true, false, {}},
      {"neither", false, false, true, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedMeetingRoom& own = UseRoom({{kLocal, "me", "attendee", 2, 0, 1, {7, 3, 5}}});
    auto* users = ConfDataContainerAdaptor::getInstance()->userMgr.get();
    ASSERT_TRUE(users);
    RoomUserInfoObj local;
    // The local user is read into a copy, changed there and written back with modifyUser(). This
    // has to be done before Enter(), which decides about the microphone from the stored channel.
    ASSERT_TRUE(users->getLocalUser(&local));
    // The audio channel gets an id unlike the camera ids 7, 3 and 5, so the 6 in
    // "Room.UserAudioState(4001,6,2)" can only have come from this channel.
    local.audioChannel->bID = 6;
    local.audioChannel->bHasAudio = row.hasAudio;
    ASSERT_TRUE(users->modifyUser(local.dwUserID, &local));
    AddCamera();
    KQDataManager::shared().setIsOpenCamera(row.camera);
    KQDataManager::shared().setIsOpenMicrophone(row.microphone);
    own.ClearCalls();
    Enter();
    std::vector<std::string> states;
    // Keeps the video and audio state calls, whose names both end in "State", and leaves out the
    // others. The remaining list is compared whole, so an extra device call fails the row.
    for (const std::string& call : own.Calls())
      if (call.find("State(") != std::string::npos) states.push_back(call);
    EXPECT_EQ(states, row.calls) << Joined(own.Calls());
    KQWndMainFrameCtrl::destroyMainFrame();
  }
}

// A room entered by its invitation code is kept among the recent rooms, by its room id;
// a room entered by its number is not, nor is a meeting of type 1 or 2 without sign-in.
TEST_F(MeetingFrame, JoinHistoryKeepsRoomsEnteredByCode) {
  struct Row {
    const char* name;
    bool byCode;
    int32_t meetingType;
    bool kept;
  } const rows[] = {
      {"by code", true, 0, true},
      {"by code, type 3", true, 3, true},
      {"by code, type 1, not signed in", true, 1, false},
      {"by code, type 2, not signed in", true, 2, false},
      {"by room number", false, 0, false},
  };
  // The kept record is checked as room id and name together: id 88003 and the name "Weekly" must
  // come back as "88003 Weekly".
  auto roomInfo = std::make_shared<RoomInfoObj>();
  roomInfo->dwRoomID = 88003;
  roomInfo->strRoomName->setString("Weekly");
  ConfDataContainerAdaptor::getInstance()->setCurrentRoomInfo(roomInfo);
  auto front = MeetingFrontService::instance();
  // The rows with types 1 and 2 expect nothing to be kept because nobody is signed in. A sign-in
  // left over from another test would make them meaningless, so the test stops here in that case.
  ASSERT_FALSE(KQDataManager::shared().isLogin());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The history outlasts a single meeting, so it is emptied before each row. Otherwise the room
    // kept by the first row would show up in the rows that expect none.
    KQJoinDropdownService::deleteAllJoinMeetingDropdown();
    front->useCodeJoinMeeting = row.byCode;
    front->meetingType = row.meetingType;
    Enter();
    std::vector<std::string> kept;
    // The callback fills a local vector that is compared directly afterwards, so the test counts
    // on the list being delivered before this call returns.
    KQJoinDropdownService::joinMeetingDropdownList([&kept](const std::vector<KQJoinDropdownService::Record>& list) {
      for (const auto& record : list) kept.push_back(record->joinValue->utf8() + " " + record->roomName->utf8());
    });
    EXPECT_EQ(kept, row.kept ? std::vector<std::string>{"88003 Weekly"} : std::vector<std::string>{});
    KQWndMainFrameCtrl::destroyMainFrame();
  }
  KQJoinDropdownService::deleteAllJoinMeetingDropdown();
  ConfDataContainerAdaptor::getInstance()->setCurrentRoomInfo(std::make_shared<RoomInfoObj>());
}

// The channel map as the core may hand it: in no particular order.
TEST(MeetingFrameCamera, TheFirstCameraIsTheLowestMediaIdWhateverTheMapsOrder) {
  // The ids are inserted as 7, 3, 5, so a lookup that took the first or the last one inserted
  // would not give 3. An empty map and a null map both give no camera.
  auto channels = NSMutableDictionary::make();
  for (uint8_t id : {7, 3, 5}) {
    auto channel = std::make_shared<VideoChannelObj>();
    channel->bID = id;
    channels->setObject(channel, NSNumber::numberWithInteger(id));
  }
  auto first = KQWndMainFrameCtrl::lowestCamera(channels.get());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->bID, 3);
  EXPECT_FALSE(KQWndMainFrameCtrl::lowestCamera(NSMutableDictionary::make().get()));
  EXPECT_FALSE(KQWndMainFrameCtrl::lowestCamera(nullptr));
}

TEST(MeetingFrameHelp, OnlyAbsoluteWebAddressesAreOpened) {
  const std::pair<const char*, const char*> rows[] = {
      {"https://help.example.com/guide", "https://help.example.com/guide"},
      {"HTTP://help.example.com", "HTTP://help.example.com"},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"help.example.com", ""},
      {"https://", ""},
      {"https:///path", ""},
      {"--help", ""},
      {"https://a.example.com/x y", ""},
  };
  for (const auto& [link, opened] : rows) EXPECT_EQ(KQWndMainFrameCtrl::helpLinkToOpen(link), opened) << link;
  EXPECT_EQ(KQWndMainFrameCtrl::validModesForFontPanel(), 1031);
}


// The help item hands the OEM service link to a stub xdg-open first on PATH, which
// records each argument it gets: a web address arrives whole as the one argument, any
// other link never reaches it.
class MeetingFrameHelpPage : public MeetingFrame {
 protected:
  void SetUp() override {
    MeetingFrame::SetUp();
    ctrl = KQWndMainFrameCtrl::instance();  // its pictures load from the real resources
    // Copied into a string at once, because the pointer from getenv may no longer hold the old
    // value after the setenv below. An unset PATH is kept as empty text.
    m_oldPath = getenv("PATH") ? getenv("PATH") : "";
    // The stub appends one "arg=" line for each argument. A link that was split on its way would
    // leave several lines in place of one.
    std::ofstream(m_dir / "xdg-open") << "#!/bin/sh\nfor a; do printf 'arg=%s\\n' \"$a\"; done >> '"
                                      << (m_dir / "calls") << "'\n";
    // A newly written file has no execute permission, and without it the search along PATH would
    // pass over the stub.
    std::filesystem::permissions(m_dir / "xdg-open", std::filesystem::perms::owner_all);
    // The folder goes in front of the old PATH, so the stub is found before an installed xdg-open
    // while other programs are still found as before.
    setenv("PATH", (m_dir.path() + ":" + m_oldPath).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", m_oldPath.c_str(), 1);
    // The variable is removed before the language is loaded again, so that the texts come from the
    // usual resources for the tests that follow.
    unsetenv("CORVA_UI_RESOURCES");
    KQCommonString::instance().onLanguage("en");
    ctrl.reset();
    MeetingFrame::TearDown();
  }
  // The OEM texts of a resource folder of the test's own.
  void ServiceLink(const std::string& link, const std::string& folder) {
    // Writes a strings file with the link, points the resource variable at its folder and loads
    // the language again, in that order, so that the new text is the one read.
    const std::filesystem::path root = m_dir / folder;
    std::filesystem::create_directories(root / "en.lproj");
    std::ofstream(root / "en.lproj" / "KQCommonString.strings") << "\"ServiceLink\" = \"" << link << "\";\n";
    setenv("CORVA_UI_RESOURCES", root.c_str(), 1);
    KQCommonString::instance().onLanguage("en");
    tagOEMInfoObj oem;
    KQCommonString::readOemInfo(oem);
    // Confirms that the link came through the resources. Without this, a refused link that was
    // really missing would look the same as one that was turned down.
    ASSERT_EQ(oem.sServiceLink->utf8(), link);
  }
  std::string Calls() { return testsupport::ReadFile(m_dir / "calls"); }

  testsupport::TempDir m_dir;
  std::string m_oldPath;
  std::shared_ptr<KQWndMainFrameCtrl> ctrl;
};

TEST_F(MeetingFrameHelpPage, OnlyAWebAddressReachesTheBrowserAsOneArgument) {
  // Refused first: had one of them been started, its record would come before the
  // address that is waited for.
  const char* refused[] = {"", "file:///etc/passwd", "--help", "ftp://help.example.com/guide"};
  int n = 0;
  for (const char* link : refused) {
    SCOPED_TRACE(link);
    ServiceLink(link, "refused" + std::to_string(n++));
    ctrl->onlineHelp();
  }
  ServiceLink("https://help.example.com/guide?topic=1&lang=en;x=$(id)", "opened");
  // The address contains characters that a shell would split on or expand. They must arrive as
  // they are, in a single argument.
  ctrl->onlineHelp();
  const std::string expected = "arg=https://help.example.com/guide?topic=1&lang=en;x=$(id)\n";
  // The stub runs as a separate process in real time, so the wait uses the steady clock. It looks
  // every 20 milliseconds and gives up after 30 seconds.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Calls().find(expected) == std::string::npos && std::chrono::steady_clock::now() < end) usleep(20 * 1000);
  // The whole record is compared, so a second start, or a late one for a refused link, would fail
  // here as well.
  EXPECT_EQ(Calls(), expected);
}

// What a bar shows, read from the bar itself.
struct BarItem {
  std::string name;  // the controller's field, "flex" for a flexible space
  NSRect frame;
  bool enabled = false, hidden = false;
};

// Names each item by the controller field that points to it. An expired field locks to null and so
// matches no item. An item that no field knows stays "?" and spoils the comparison of names. The
// result holds copies, so it can be read after the window is destroyed.
std::vector<BarItem> ReadBar(KQWndMainFrameCtrl& ctrl) {
  const std::pair<std::weak_ptr<KQWidgetToolBarItem>*, const char*> fields[] = {
      {&ctrl.toolbarItem_Speak, "speak"},         {&ctrl.toolbarItem_Video, "camera"},
      {&ctrl.toolbarItem_Share, "share"},         {&ctrl.toolbarItem_Translation, "translation"},
      {&ctrl.toolbarItem_WndLayout, "layout"},    {&ctrl.toolbarItem_Chat, "chat"},
      {&ctrl.toolbarItem_Main, "presenter"},      {&ctrl.toolbarItem_Invitation, "invitation"},
      {&ctrl.toolbarItem_Recording, "recording"}, {&ctrl.toolbarItem_CloudRecording, "cloud"},
      {&ctrl.toolbarItem_Exit, "exit"},           {&ctrl.toolbarItem_More, "more"},
      {&ctrl.toolbarItem_Vote, "vote"}};
  std::vector<BarItem> bar;
  for (const auto& item : ctrl.toolBar_Main->items()) {
    BarItem read{"?", item->frame(), item->enable(), item->isHidden()};
    if (item->bFliex()) read.name = "flex";
    for (const auto& [field, name] : fields) {
      if (field->lock() == item) read.name = name;
    }
    bar.push_back(read);
  }
  return bar;
}

// Joins the names with single spaces, in the order of the bar. This is the form in which the
// toolbar rows write their expected items.
std::string Names(const std::vector<BarItem>& bar) {
  std::string text;
  for (const BarItem& item : bar) text += (text.empty() ? "" : " ") + item.name;
  return text;
}

// The pointer leads into the vector passed in and is valid while that vector lives unchanged. It
// is null when the name is absent. For "flex", which occurs twice, the first one is given.
const BarItem* Find(const std::vector<BarItem>& bar, const std::string& name) {
  for (const BarItem& item : bar)
    if (item.name == name) return &item;
  return nullptr;
}

struct ToolbarRow {
  const char* name;
  bool video;            // the client configuration's room part enables video
  bool multiLanguage;    // the room offers interpretation
  bool unregistered;     // a room-number or link login
  long long network;     // "privateNetworkLogin": 0 public, 1 private
  long long loginType;   // the front service's login type: 0 public, 1 private
  uint8_t right;         // the local user's bUserRight
  const char* items;     // left to right
};

TEST_F(MeetingFrame, ToolbarItemsFollowConfigurationLoginAndRights) {
  // The rows differ from the first one in few settings, so a changed item can be traced to its
  // cause. Interpretation adds the translation item, and the invitation item goes with an
  // unregistered login or on a private server. The cloud item appears for right 3 on the private
  // server and not on the public one.
  const ToolbarRow rows[] = {
      {"attendee, public account", true, false, false, 0, 0, 2,
       "speak camera share layout flex chat flex presenter invitation recording exit more"},
      {"no video", false, false, false, 0, 0, 2, "speak share layout flex chat flex presenter invitation recording exit more"},
      {"interpretation", true, true, false, 0, 0, 2,
       "speak camera share translation layout flex chat flex presenter invitation recording exit more"},
      {"unregistered login", true, false, true, 0, 0, 2, "speak camera share layout flex chat flex presenter recording exit more"},
      {"private server, no presence", true, false, false, 1, 1, 2,
       "speak camera share layout flex chat flex presenter recording exit more"},
      {"chair on a private server", true, false, false, 1, 1, 3,
       "speak camera share layout flex chat flex presenter recording cloud exit more"},
      {"chair on the public service", true, true, false, 0, 0, 3,
       "speak camera share translation layout flex chat flex presenter invitation recording exit more"},
  };
  for (const ToolbarRow& row : rows) {
    SCOPED_TRACE(row.name);
    UseRoom({{kLocal, "me", "attendee", row.right, 0, 1, {}}});
    ClientConfigFile file;
    file.Set(row.video, 1, 0);
    RoomInfo roomRecord;  // the core's record: the object's conversion does not carry the switch
    roomRecord.dwRoomID = 88002;
    roomRecord.bEnableMultiLanguage = row.multiLanguage;
    ConfDataContainerAdaptor::getInstance()->container()->SetCurrentRoomInfo(roomRecord);
    auto login = std::make_shared<LoginParamObj>();
    login->bLoginWithUnRegister = row.unregistered;
    // The login window's controller is where the toolbar finds how the user came in. It is set
    // before Enter(), since the toolbar is built while the window loads.
    KQWndLoginCtrl::instance()->loginParam = login;
    NSUserDefaults::standardUserDefaults().setInteger(row.network, "privateNetworkLogin");
    NSUserDefaults::standardUserDefaults().setInteger(row.loginType, MeetingFrontService::kLoginTypeKey);

    auto ctrl = Enter();
    const std::vector<BarItem> bar = ReadBar(*ctrl);
    EXPECT_EQ(Names(bar), row.items);
    // The two flexible spaces are taken off before counting. The longest rows, those with
    // interpretation, have 13 entries and so 11 real items.
    EXPECT_LE(bar.size() - 2, 12u);
    EXPECT_EQ(std::count_if(bar.begin(), bar.end(), [](const BarItem& i) { return i.name == "flex"; }), 2);
    const BarItem* chat = Find(bar, "chat");
    ASSERT_TRUE(chat);
    EXPECT_TRUE(chat->hidden) << "the chat item shows only in full screen";
    for (const BarItem& item : bar) {
      if (item.name != "flex") {
        EXPECT_EQ(item.frame.size.width, 70) << item.name;
      }
      EXPECT_EQ(item.frame.size.height, 58) << item.name;
    }
    // From 4 points in, each item 5 points after the one before it, spaces included.
    EXPECT_EQ(bar.front().frame.origin.x, 4);
    // Starting at 4, the second item lies at 4 + 70 + 5 = 79 and the third at 154. The flexible
    // spaces follow the same rule with their own widths.
    for (size_t i = 1; i < bar.size(); ++i)
      EXPECT_EQ(bar[i].frame.origin.x, bar[i - 1].frame.origin.x + bar[i - 1].frame.size.width + 5) << bar[i].name;
    KQWndMainFrameCtrl::destroyMainFrame();
    KQWndLoginCtrl::resetInstance();
    // The room record is shared by the process, so the interpretation switch is turned off again.
    // Left on, it would add an item for later tests.
    roomRecord.bEnableMultiLanguage = 0;
    ConfDataContainerAdaptor::getInstance()->container()->SetCurrentRoomInfo(roomRecord);
  }
}

// Leaving never depends on a right: without ApplyPresenter the presenter item is off
// and the exit item still on.
TEST_F(MeetingFrame, ExitItemIsEnabledWithoutThePresenterRight) {
  struct Row {
    const char* name;
    std::set<std::string> permissions;
    bool presenter;
  } const rows[] = {
      {"without ApplyPresenter", {"Audio", "Video"}, false},
      {"with ApplyPresenter", {"Audio", "Video", "ApplyPresenter"}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The two rows differ in "ApplyPresenter" alone, so a difference in the presenter item comes
    // from that permission.
    UseRoom({{kLocal, "me", "attendee", 2, 0, 1, {}}}, {{"attendee", row.permissions}});
    auto ctrl = Enter();
    const std::vector<BarItem> bar = ReadBar(*ctrl);
    ASSERT_TRUE(Find(bar, "presenter") && Find(bar, "exit")) << Names(bar);
    EXPECT_EQ(Find(bar, "presenter")->enabled, row.presenter);
    EXPECT_TRUE(Find(bar, "exit")->enabled);
    KQWndMainFrameCtrl::destroyMainFrame();
  }
}

// Without the camera item the items before the first flexible space close up, the two
// spaces share the freed width equally, and the items after the second keep their places.
TEST_F(MeetingFrame, WithoutTheCameraItemTheFlexibleSpacesShareTheFreedWidth) {
  // Each window is destroyed before the next one is built, so the two bars do not exist side by
  // side. What is returned are copies of the frames.
  auto barFor = [this](bool video) {
    ClientConfigFile file;
    file.Set(video, 1, 0);
    auto bar = ReadBar(*Enter());
    KQWndMainFrameCtrl::destroyMainFrame();
    return bar;
  };
  const std::vector<BarItem> with = barFor(true), without = barFor(false);
  ASSERT_TRUE(Find(with, "camera"));
  ASSERT_FALSE(Find(without, "camera"));
  std::vector<double> flexWith, flexWithout;
  for (const BarItem& item : with)
    if (item.name == "flex") flexWith.push_back(item.frame.size.width);
  for (const BarItem& item : without)
    if (item.name == "flex") flexWithout.push_back(item.frame.size.width);
  ASSERT_EQ(flexWith.size(), 2u);
  ASSERT_EQ(flexWithout.size(), 2u);
  EXPECT_NEAR(flexWithout[0], flexWithout[1], 1) << "the spaces share equally";
  // The freed 75 points give each space 37.5, which is rounded down to 37. The sum then grows by
  // 74, and this is why a difference of 1 is allowed.
  EXPECT_NEAR(flexWithout[0] + flexWithout[1], flexWith[0] + flexWith[1] + 75, 1) << "camera 70 plus its gap 5";
  // The share item moves from third to second place, so it must stand exactly where the camera
  // item stood.
  EXPECT_EQ(Find(without, "share")->frame.origin.x, Find(with, "camera")->frame.origin.x) << "the left items close up";
  for (const char* name : {"presenter", "invitation", "recording", "exit", "more"}) {
    ASSERT_TRUE(Find(with, name) && Find(without, name)) << name;
    // The bar's flexible widths are whole points: half of the freed 75 rounds down.
    EXPECT_NEAR(Find(without, name)->frame.origin.x, Find(with, name)->frame.origin.x, 1) << name << " moved";
  }
  // The item ends at 1271 of 1280: the inset of 4 is left free at the right end, and so is the gap
  // of 5 that follows an item.
  EXPECT_EQ(Find(with, "more")->frame.origin.x + 70, 1280 - 4 - 5) << "the last item ends at the right end";
}

// Every item's picture has the same place: its own size, centred above the caption, so
// that none (the layout's four squares least of all) is stretched over its label.
TEST_F(MeetingFrame, ToolbarPicturesShareOnePlaceAboveTheirCaptions) {
  UseRoom({{kLocal, "me", "attendee", 2, 0, 1, {}}});
  auto ctrl = Enter();
  auto layout = ctrl->toolbarItem_WndLayout.lock();
  ASSERT_TRUE(layout && layout->stateImage());
  // The layout item serves as the measure for the others. It is compared with itself too, which
  // checks its size against its own picture.
  const NSRect place = layout->imageRect();
  int compared = 0;
  for (const auto& entry : ctrl->toolBar_Main->items()) {
    auto item = std::dynamic_pointer_cast<KQWidgetToolBarItem>(entry);
    // Entries of another type and items without a picture are passed over. The count at the end
    // makes sure that the loop did not succeed by skipping nearly everything.
    if (!item || !item->stateImage()) continue;
    SCOPED_TRACE(item->str_Text());
    const NSRect r = item->imageRect();
    EXPECT_EQ(r.origin.x, place.origin.x);
    EXPECT_EQ(r.origin.y, place.origin.y);
    EXPECT_EQ(r.size.width, place.size.width);
    EXPECT_EQ(r.size.height, place.size.height);
    // The vertical axis points upwards, so the bottom edge of the picture must not lie below the
    // top edge of the caption.
    EXPECT_GE(r.origin.y, item->captionRect().origin.y + item->captionRect().size.height);
    EXPECT_LE(r.origin.y + r.size.height, item->bounds().size.height);
    // The place has exactly the size of the picture itself, so the picture is drawn without
    // scaling.
    EXPECT_EQ(r.size.width, item->stateImage()->size().width);
    EXPECT_EQ(r.size.height, item->stateImage()->size().height);
    ++compared;
  }
  EXPECT_GE(compared, 8);
  KQWndMainFrameCtrl::destroyMainFrame();
}

// The window drawn: headless as the PNG backend draws it, and live on an Xvfb display of
// the test's own, read back with xwd and clicked with xdotool.
class MeetingFrameLive : public MeetingFrame {
 protected:
  void SetUp() override {
    MeetingFrame::SetUp();
    ctrl = Enter();
    window = ctrl->window();
  }
  void TearDown() override {
    // The fixture's own pointers are released first. Otherwise the controller and its window would
    // outlast destroyMainFrame() in the base TearDown.
    ctrl.reset();
    window.reset();
    MeetingFrame::TearDown();
  }

  // Brings pending drawing up to date before the picture is written. The write is checked with
  // EXPECT, because ASSERT cannot be used in a function that returns a value, and callers check
  // ok() on the result.
  testsupport::PngPicture Headless(const std::string& name) {
    const std::string png = dir / name;
    window->displayIfNeeded();
    EXPECT_TRUE(Renderer::writePNG(*window, png));
    return testsupport::PngPicture(png);
  }

  // Pumps the live display and the main loop until the check holds, bounded in time.
  template <class Check>
  bool PumpUntil(X11Display& display, Check check, int seconds = 20) {
    // Measured in real time, because the display server and the tools run as processes of their
    // own and the virtual clock does not move for them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      // Events are taken in first, then the work they queued is run, and the check looks at the
      // outcome of both. When the time is up the result is false.
      display.pumpEvents();
      platform::ProcessMainLoop().RunUntilIdle();
      if (check()) return true;
      usleep(20 * 1000);
    }
    return false;
  }

  static constexpr uint32_t kToolbarColour = 0x32374A;
  testsupport::TempDir dir;
  std::shared_ptr<KQWndMainFrameCtrl> ctrl;
  std::shared_ptr<NSWindow> window;
};

TEST_F(MeetingFrameLive, TheHeadlessPictureShowsTheToolbarInItsColour) {
  testsupport::PngPicture picture = Headless("meeting.png");
  ASSERT_TRUE(picture.ok());
  // A point of each flexible space, just above the bar's bottom edge (rows from the top),
  // the bar standing on the status bar.
  int checked = 0;
  // The frame counts from the bottom of the window and the picture from the top, so the height is
  // turned round below. With the bar's bottom at 30, the row read is height - 33, just inside the
  // bar. The flexible spaces are used because no item is drawn over the background there.
  const int barBottom = int(ctrl->toolBar_Main->frame().origin.y);
  EXPECT_EQ(barBottom, 30);
  for (const auto& item : ctrl->toolBar_Main->items()) {
    if (!item->bFliex()) continue;
    const NSRect f = item->frame();
    EXPECT_EQ(picture.at(int(f.origin.x + f.size.width / 2), picture.height() - barBottom - 3), kToolbarColour);
    ++checked;
  }
  EXPECT_EQ(checked, 2);
}

TEST_F(MeetingFrameLive, TheLiveWindowMatchesItsPictureAndAClickReachesTheDispatcher) {
  // Taken before the window is attached to a display, so that the picture to compare with comes
  // from the headless drawing alone.
  testsupport::PngPicture headless = Headless("headless.png");
  ASSERT_TRUE(headless.ok());
  // The server is declared before the display connection, so the connection is closed before the
  // server goes away.
  testsupport::XvfbServer xvfb("1600x1000x24");
  ASSERT_FALSE(xvfb.display().empty());
  auto display = X11Display::open(xvfb.display());
  ASSERT_TRUE(display);
  display->attach(window);
  window->makeKeyAndOrderFront();
  char idText[32];
  // The capture tool and the lookup of the window's place on the screen both identify the window
  // by this hexadecimal id.
  std::snprintf(idText, sizeof idText, "0x%lx", display->windowId(*window));
  const std::string id = idText;

  // A channel can differ by 255 at most. A reported 256 therefore means that no live picture of
  // the right size was ever compared.
  int worst = 256;
  ASSERT_TRUE(PumpUntil(*display, [&] {
    const std::string live = dir / "live.png";
    // A failed capture or a picture of another size is not an error yet, since the window may
    // still be appearing. The check returns false and is tried again until the time is up.
    if (!gallerycapture::Capture(xvfb.display(), id, live, dir.path())) return false;
    testsupport::PngPicture picture(live);
    if (!picture.ok() || picture.width() != headless.width() || picture.height() != headless.height()) return false;
    worst = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        worst = std::max(worst, testsupport::ChannelDistance(picture.at(x, y), headless.at(x, y)));
    // Small differences of up to 2 per channel are accepted, but at every pixel: one single point
    // beyond that fails the attempt.
    return worst <= 2;
  })) << "worst channel distance " << worst;

  auto layout = ctrl->toolbarItem_WndLayout.lock();
  ASSERT_TRUE(layout);
  const gallerycapture::Box box = gallerycapture::ScreenBox(xvfb.display(), id, dir / "xwininfo.log");
  const NSRect f = layout->convertRectToView(layout->bounds(), nullptr);
  const int x = box.x + int(f.origin.x + f.size.width / 2);
  // The view counts upwards from the bottom of the window and the screen counts downwards. For a
  // window at 100 with a height of 800 and an item centre 60 above its bottom, the click goes to
  // 100 + 800 - 60 = 840.
  const int y = box.y + box.h - int(f.origin.y + f.size.height / 2);
  testsupport::ChildProcess click({"env", "DISPLAY=" + xvfb.display(), "xdotool", "mousemove", "--sync",
                                   std::to_string(x), std::to_string(y), "click", "1"},
                                  dir / "xdotool.log");
  // The tool runs beside the test while the display is pumped here, because the click has to be
  // taken in by this process. Waiting for the tool first would leave the event unread. If the
  // click does not arrive, the tool's log is shown.
  ASSERT_TRUE(PumpUntil(*display, [&] { return ctrl->lastToolBarItem.lock() == layout; }))
      << testsupport::ReadFile(dir / "xdotool.log");
  click.Wait(10000);
}

}  // namespace
