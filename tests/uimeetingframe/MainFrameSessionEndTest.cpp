// How a meeting ends for the local user, over the scripted room and the recording
// neighbours: the exit window, the removal notice and its countdown, the room's end, the
// presence signals with the reconnecting alert and its countdown, the session's loss and
// the choice of the window that follows. The countdowns run on the virtual clock; their
// ticks come through the global queue, so the tests wait (bounded) for each tick's effect.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/Renderer.h"
#include "platform/appkit/TextSystem.h"
#include "platform/appkit/X11Backend.h"
#include "platform/camera/Camera.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSValue.h"
#include "platform/main_loop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/FakeOnlineManager.h"
#include "tests/support/FakeUserOnline.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiFakes.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/bridges/adaptors/UserOnlineAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/windows/AlertWindowControllers.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"

// Named, not anonymous: the suite's sources are compiled together.
namespace session_end_test {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;

constexpr uint32_t kLocal = 4001;
constexpr uint32_t kGuest = 4002;

std::string Text(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

std::string Format(const std::string& format, const std::string& value) {
  const size_t at = format.find("%@");
  return at == std::string::npos ? format : format.substr(0, at) + value + format.substr(at + 2);
}

std::string KickButton(int seconds) { return Text("Common_String_Ok") + "(" + std::to_string(seconds) + "s)"; }

// Pumps the main queue until done() holds; ticks reach it from the global pool.
bool WaitFor(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    platform::ProcessMainLoop().RunUntilIdle();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Gives ticks already on their way the chance to arrive: whatever they would do shows.
void Settle() {
  for (int i = 0; i < 50; ++i) {
    platform::ProcessMainLoop().RunUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The clock moved a second at a time, each second's tick given time to land.
void AdvanceSeconds(int seconds) {
  for (int i = 0; i < seconds; ++i) {
    NSRunLoop::advance(1000);
    Settle();
  }
}

void Send(Signal<Id>& signal, long long value) { signal.send(NSNumber::numberWithInteger(value)); }

class Notices {
 public:
  explicit Notices(const char* name) {
    NSNotificationCenter::defaultCenter().addObserver(
        m_observer, [this](NSObject&, const NSNotification&) { ++count; }, name, nullptr);
  }
  ~Notices() { NSNotificationCenter::defaultCenter().removeObserver(m_observer.get()); }
  Notices(const Notices&) = delete;
  Notices& operator=(const Notices&) = delete;
  int count = 0;

 private:
  std::shared_ptr<NSObject> m_observer = std::make_shared<NSObject>();
};

// The process's presence manager over a fake online service, handed out by the
// container's online manager as the real one is, while this lives.
class OnlineService {
 public:
  OnlineService() : m_previous(CConfDataContainer::GetInstance()->m_pOnlineManager) {
    CConfDataContainer::GetInstance()->m_pOnlineManager = &m_manager;
    PaasOnlineManager::instance().initPaasOnline();
  }
  ~OnlineService() {
    PaasOnlineManager::instance().releasePaasOnline();
    CConfDataContainer::GetInstance()->m_pOnlineManager = m_previous;
  }
  OnlineService(const OnlineService&) = delete;
  OnlineService& operator=(const OnlineService&) = delete;

  testsupport::FakeUserOnline user;

 private:
  onlinemanager::IOnlineManager* const m_previous;
  testsupport::FakeOnlineManager m_manager{&user};
};

class SessionEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }

  void SetUp() override {
    // Texts are measured without Pango here (its caches leak under ASan).
    TextSystem::useFixedMetrics();
    NSUserDefaults::resetStandardUserDefaults();
    platform::camera::SetCameraBackend(&cameras);
    ConfDataContainerAdaptor::getInstance()->config = nullptr;
  }

  void TearDown() override {
    if (KQWndMainFrameCtrl::bExistInstance()) KQWndMainFrameCtrl::instance()->destroy();
    KQWndMainFrameCtrl::destroyMainFrame();
    KQWndLoginCtrl::resetInstance();
    Settle();
    ConfDataContainerAdaptor::getInstance()->config = m_config;
    platform::camera::SetCameraBackend(nullptr);
    NSUserDefaults::resetStandardUserDefaults();
    TextSystem::usePango();
  }

  std::shared_ptr<KQWndMainFrameCtrl> Enter() {
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    platform::ProcessMainLoop().RunUntilIdle();
    log.clear();
    services.log.clear();
    room->ClearCalls();
    return KQWndMainFrameCtrl::instance();
  }

  // The client left: the controller is gone and the window that follows was shown.
  bool Left() const { return !KQWndMainFrameCtrl::bExistInstance(); }
  bool HomeShown() const { return std::find(log.begin(), log.end(), "home shown") != log.end(); }
  bool LoginShown() const {
    auto login = KQWndLoginCtrl::instance();
    return login->isWindowLoaded() && login->window()->isVisible();
  }

  PaasOnlineManager& presence() { return PaasOnlineManager::instance(); }

  std::vector<std::string> log;
  testsupport::TempHome home;
  platform::camera::VirtualCameras cameras;
  testsupport::FakeMeetingServices services;
  testsupport::FakeHomeWindow homeWindow{&log};
  testsupport::FakeStartupRoomWindow startup{&log};
  testsupport::FakeFrontServices front;
  MainFrameClass frames;
  std::unique_ptr<ScriptedMeetingRoom> room = std::make_unique<ScriptedMeetingRoom>(
      std::vector<ScriptedParticipant>{{kLocal, "me", "attendee", 2, 0, 1, {}}, {kGuest, "chairwoman", "chair", 3, 0, 1, {}}},
      testsupport::ScriptedRoles{{"attendee", {"Audio", "Video", "Chat"}}, {"chair", {"Audio", "CloseMeeting"}}});
  std::shared_ptr<ConfConfigAdaptor> m_config = ConfDataContainerAdaptor::getInstance()->config;
};

TEST_F(SessionEnd, RemovalCountsDownOnTheNoticesButtonAndLeavesAtFiveSeconds) {
  auto ctrl = Enter();
  ctrl->OnUserKicked(kGuest);
  EXPECT_TRUE(ctrl->wnd_AlertMsg->isVisible());
  EXPECT_EQ(ctrl->lab_AlertMsg->stringValue(), Format(Text("mainframeWnd_roomMsg_beKicked"), "chairwoman"));
  ASSERT_TRUE(WaitFor([&] { return ctrl->kickedCountDown == 4; })) << "the first tick comes at once";
  EXPECT_EQ(ctrl->btn_AlertOK->title(), KickButton(5));
  for (int seconds = 4; seconds >= 1; --seconds) {
    SCOPED_TRACE(seconds);
    NSRunLoop::advance(1000);
    ASSERT_TRUE(WaitFor([&] { return ctrl->kickedCountDown == seconds - 1; }));
    EXPECT_EQ(ctrl->btn_AlertOK->title(), KickButton(seconds));
    EXPECT_FALSE(Left());
  }
  NSRunLoop::advance(1000);
  ASSERT_TRUE(WaitFor([&] { return Left(); })) << "the client leaves 5 s after the notice";
  EXPECT_TRUE(HomeShown());
  EXPECT_FALSE(ctrl->wnd_AlertMsg->isVisible());
  EXPECT_FALSE(ctrl->kickedTimer);
}

TEST_F(SessionEnd, APressOnTheRemovalNoticeLeavesAtOnce) {
  auto ctrl = Enter();
  ctrl->OnUserKicked(kGuest);
  ASSERT_TRUE(WaitFor([&] { return ctrl->kickedCountDown == 4; }));
  ctrl->btn_AlertOK->performClick();
  EXPECT_TRUE(Left());
  EXPECT_TRUE(HomeShown());
  AdvanceSeconds(8);
  EXPECT_EQ(std::count(log.begin(), log.end(), "home shown"), 1) << "the countdown ended with the press";
}

// A removal by someone this client does not list still removes the local user.
TEST_F(SessionEnd, RemovalByAnUnlistedRemoverStillLeaves) {
  auto ctrl = Enter();
  ctrl->OnUserKicked(4999);
  EXPECT_TRUE(ctrl->wnd_AlertMsg->isVisible()) << "the notice shows";
  EXPECT_EQ(ctrl->lab_AlertMsg->stringValue(), Format(Text("mainframeWnd_roomMsg_beKicked"), ""));
  AdvanceSeconds(6);
  ASSERT_TRUE(WaitFor([&] { return Left(); })) << "the user stayed in a room that removed them";
  EXPECT_TRUE(HomeShown());
}

TEST_F(SessionEnd, ASecondRemovalInsideTheNoticesModalSessionKeepsTheNotice) {
  auto ctrl = Enter();
  bool stillShown = false;
  NSRunLoop::post([&] {
    // Inside the notice's modal session.
    ctrl->OnUserKicked(kGuest);
    stillShown = ctrl->wnd_AlertMsg->isVisible() &&
                 NSApplication::shared()->runsModalSession(*ctrl->wnd_AlertMsg);
  });
  ctrl->OnUserKicked(kGuest);
  EXPECT_TRUE(stillShown) << "the second removal ended the first notice's session";
  EXPECT_TRUE(ctrl->wnd_AlertMsg->isVisible());
  AdvanceSeconds(6);
  ASSERT_TRUE(WaitFor([&] { return Left(); }));
}

// While the removal counts down, the room's end and a lost session change nothing.
TEST_F(SessionEnd, LaterEndsDuringARemovalChangeNothing) {
  auto ctrl = Enter();
  ctrl->OnUserKicked(kGuest);
  ASSERT_TRUE(WaitFor([&] { return ctrl->kickedCountDown == 4; }));
  ctrl->OnSessionClosed(0);
  ctrl->OnCloseRoom(0);
  EXPECT_FALSE(Left());
  EXPECT_EQ(std::count(log.begin(), log.end(), "startup started"), 0) << "the room was entered again";
  AdvanceSeconds(6);
  ASSERT_TRUE(WaitFor([&] { return Left(); }));
  EXPECT_TRUE(HomeShown());
  EXPECT_EQ(std::count(log.begin(), log.end(), "startup started"), 0);
}

TEST_F(SessionEnd, TheRoomsEndShowsItsNoticeUntilOKAndALaterSessionCloseIsIgnored) {
  auto ctrl = Enter();
  auto notice = ctrl->infoAlertWindowController;
  ASSERT_TRUE(notice);
  bool shownWithText = false;
  NSRunLoop::post([&] {
    shownWithText = notice->window()->isVisible() && notice->messageLab()->stringValue() == Text("MeetingHasEnded");
    ctrl->OnSessionClosed(0);
  });
  ctrl->OnCloseRoom(0);
  EXPECT_TRUE(shownWithText);
  EXPECT_TRUE(ctrl->isRoomClosed);
  ctrl->OnSessionClosed(0);
  AdvanceSeconds(10);
  EXPECT_FALSE(Left()) << "there is no countdown: the user confirms";
  EXPECT_EQ(std::count(log.begin(), log.end(), "startup started"), 0) << "the session close was not ignored";
  notice->okBtnAction();
  EXPECT_TRUE(Left());
  EXPECT_TRUE(HomeShown());
}

// A second room-closed notice while the first is up (a server repeating itself) shows one
// notice: one OK leaves, once, and nothing is left waiting for another answer.
TEST_F(SessionEnd, ARepeatedRoomsEndLeavesOnceOnOneOK) {
  auto ctrl = Enter();
  auto notice = ctrl->infoAlertWindowController;
  ASSERT_TRUE(notice);
  bool leftAtOK = false;
  NSRunLoop::post([&] {
    NSRunLoop::post([&] {
      notice->okBtnAction();
      leftAtOK = Left();
    });
    ctrl->OnCloseRoom(0);
  });
  ctrl->OnCloseRoom(0);
  EXPECT_TRUE(leftAtOK) << "the OK on the repeated notice did not leave";
  EXPECT_TRUE(Left());
  EXPECT_FALSE(notice->window()->isVisible());
  EXPECT_EQ(std::count(log.begin(), log.end(), "home shown"), 1) << testing::PrintToString(log);
}

TEST_F(SessionEnd, TheExitWindowLeavesOrEndsTheMeetingForAChairWithTheRight) {
  auto ctrl = Enter();
  ctrl->windowCloseAction();
  ASSERT_TRUE(services.exitWindow);
  EXPECT_TRUE(services.exitWindow->window()->isVisible());
  EXPECT_FALSE(services.exitWindow->endShown()) << "an attendee has no end button";
  ctrl->onQuit();
  EXPECT_EQ(std::count(services.log.begin(), services.log.end(), "ExitWindow.show(2)"), 1)
      << "Quit with the exit window up opened it again";
  services.exitWindow->pressEnd();
  const auto calls = room->Calls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Room.CloseRoom(", 0) == 0; }), 0)
      << "no close without the close-meeting right";
  services.exitWindow->pressLeave();
  EXPECT_TRUE(Left());
  EXPECT_TRUE(HomeShown());
}

TEST_F(SessionEnd, AChairWithTheCloseRightEndsTheMeetingAndLeavesOnTheRoomsEnd) {
  room.reset();
  room = std::make_unique<ScriptedMeetingRoom>(std::vector<ScriptedParticipant>{{kLocal, "me", "chair", 3, 0, 1, {}}},
                                               testsupport::ScriptedRoles{{"chair", {"Audio", "CloseMeeting"}}});
  auto ctrl = Enter();
  ctrl->windowCloseAction();
  ASSERT_TRUE(services.exitWindow);
  EXPECT_TRUE(services.exitWindow->endShown());
  services.exitWindow->pressEnd();
  const auto calls = room->Calls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Room.CloseRoom(", 0) == 0; }), 1)
      << testing::PrintToString(calls);
  EXPECT_FALSE(Left()) << "the window leaves on the room's end, not before";
}

// Reconnection of the presence connection, on the virtual clock from its start at 0 s.
TEST_F(SessionEnd, TheReconnectingAlertCountsDownFromSixtySecondsAndLeavesToLoginAtSeventy) {
  auto ctrl = Enter();
  Send(presence().signalReconnectStart, 1);
  auto alert = ctrl->networkReconnectAlert;
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->informativeText(), Text("NetworkReconnecting"));
  Send(presence().signalReconnectStart, 1);
  EXPECT_EQ(ctrl->networkReconnectAlert, alert) << "a second start made a second alert";
  AdvanceSeconds(59);
  EXPECT_FALSE(ctrl->reconnectTimer) << "the countdown started before 60 s";
  NSRunLoop::advance(1000);
  ASSERT_TRUE(WaitFor([&] { return ctrl->reconnectCountDown == 9; }));
  EXPECT_EQ(alert->informativeText(), Format(Text("ReconnectFailed"), "10"));
  for (int count = 9; count >= 1; --count) {
    NSRunLoop::advance(1000);
    ASSERT_TRUE(WaitFor([&] { return ctrl->reconnectCountDown == count - 1; }));
    EXPECT_EQ(alert->informativeText(), Format(Text("ReconnectFailed"), std::to_string(count)));
  }
  EXPECT_FALSE(Left());
  NSRunLoop::advance(1000);
  ASSERT_TRUE(WaitFor([&] { return Left(); })) << "no leave at 70 s";
  EXPECT_TRUE(LoginShown()) << "a failed reconnection goes back to the login window";
  EXPECT_FALSE(HomeShown());
}

TEST_F(SessionEnd, AReconnectionAtSixtyFiveSecondsStopsTheCountdownAndTheUserStays) {
  auto ctrl = Enter();
  Send(presence().signalReconnectStart, 1);
  auto alert = ctrl->networkReconnectAlert;
  ASSERT_TRUE(alert);
  AdvanceSeconds(60);
  ASSERT_TRUE(WaitFor([&] { return ctrl->reconnectCountDown == 9; }));
  AdvanceSeconds(5);
  Send(presence().signalReconnectSuccess, 1);
  EXPECT_FALSE(ctrl->networkReconnectAlert);
  EXPECT_FALSE(alert->isSheetRunning());
  EXPECT_FALSE(ctrl->reconnectTimer);
  EXPECT_EQ(ctrl->reconnectCountDown, -1);
  AdvanceSeconds(20);
  EXPECT_FALSE(Left());
}

// Leaving by another path while the countdown runs (62 s) or while the 60-s check waits
// (30 s): neither acts afterwards, on the window left or on the next meeting's.
TEST_F(SessionEnd, LeavingStopsTheReconnectCountdownAndItsCheck) {
  for (int quitAt : {62, 30}) {
    SCOPED_TRACE(quitAt);
    auto ctrl = Enter();
    Send(presence().signalReconnectStart, 1);
    auto alert = ctrl->networkReconnectAlert;
    ASSERT_TRUE(alert);
    AdvanceSeconds(quitAt);
    ctrl->windowCloseAction();
    services.exitWindow->pressLeave();
    ASSERT_TRUE(Left());
    EXPECT_FALSE(alert->isSheetRunning()) << "the reconnecting alert outlived the meeting";
    EXPECT_FALSE(ctrl->reconnectTimer);
    auto next = Enter();
    ASSERT_NE(next, ctrl);
    AdvanceSeconds(200 - quitAt);
    EXPECT_TRUE(KQWndMainFrameCtrl::bExistInstance()) << "a stale countdown left the next meeting";
    EXPECT_FALSE(next->reconnectTimer);
    EXPECT_FALSE(LoginShown());
    next->destroy();
    KQWndMainFrameCtrl::destroyMainFrame();
  }
}

TEST_F(SessionEnd, TheAlertsButtonLeavesToTheLoginWindowAtOnce) {
  auto ctrl = Enter();
  Send(presence().signalReconnectStart, 1);
  auto alert = ctrl->networkReconnectAlert;
  ASSERT_TRUE(alert);
  ASSERT_FALSE(alert->buttons().empty());
  alert->buttons().front()->performClick();
  EXPECT_TRUE(Left());
  EXPECT_TRUE(LoginShown());
}

TEST_F(SessionEnd, AReconnectStartClosesTheExitWindow) {
  auto ctrl = Enter();
  ctrl->windowCloseAction();
  ASSERT_TRUE(services.exitWindow->window()->isVisible());
  Send(presence().signalReconnectStart, 1);
  EXPECT_FALSE(services.exitWindow->window()->isVisible());
  EXPECT_TRUE(ctrl->networkReconnectAlert);
}

TEST_F(SessionEnd, PresenceValuesLeaveOrClearTheInMeetingMarkOnlyForTheirValue) {
  Notices kicked("UserKicked");
  auto ctrl = Enter();
  for (long long other : {0LL, 1LL, 50001LL}) Send(presence().signalOffline, other);
  EXPECT_FALSE(Left()) << "another offline value changed the meeting";
  EXPECT_EQ(kicked.count, 0);
  Send(presence().signalOffline, 50002);
  EXPECT_TRUE(Left());
  EXPECT_TRUE(LoginShown());
  EXPECT_EQ(kicked.count, 1);
}

// Only the reconnect-ready value clears the in-meeting mark (an empty custom info on the
// online service); no value of that signal leaves the meeting.
TEST_F(SessionEnd, OnlyTheReconnectReadyValueClearsTheInMeetingMark) {
  const struct {
    long long value;
    std::vector<std::string> customInfos;  // what the online service was given
  } rows[] = {{0, {}}, {29, {}}, {30, {""}}, {31, {}}, {50002, {}}};
  OnlineService online;
  UserOnlineAdaptor* adaptor = presence().userOnlineAdaptor();
  ASSERT_TRUE(adaptor && adaptor->userOnline() == &online.user) << "the window would reach another service";
  auto ctrl = Enter();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value);
    online.user.customInfos.clear();
    Send(presence().signalReconnectReady, row.value);
    EXPECT_EQ(online.user.customInfos, row.customInfos);
    EXPECT_FALSE(Left());
  }
}

struct NextWindowRow {
  const char* name;
  bool unregistered, back2Login, hashedPassword, publicLogin, presence;
  bool login;  // else the home window
  bool refresh;  // the schedule refresh is posted
};

TEST_F(SessionEnd, LeavingShowsTheWindowTheLoginCalls) {
  const NextWindowRow rows[] = {
      {"joined without an account", true, false, false, true, false, true, false},
      {"back to login", false, true, false, true, false, true, false},
      {"pre-hashed password", false, false, true, true, false, true, false},
      {"public login", false, false, false, true, false, false, true},
      {"presence", false, false, false, false, true, false, true},
      {"account login", false, false, false, false, false, false, false},
  };
  for (const NextWindowRow& row : rows) {
    SCOPED_TRACE(row.name);
    Notices refresh(kNotificationRefreshScheduleMeeting);
    KQWndLoginCtrl::resetInstance();
    auto param = std::make_shared<LoginParamObj>();
    param->bLoginWithUnRegister = row.unregistered;
    param->bMD5Pwd = row.hashedPassword;
    KQWndLoginCtrl::instance()->loginParam = param;
    NSUserDefaults::standardUserDefaults().setInteger(row.publicLogin ? 0 : 1, MeetingFrontService::kLoginTypeKey);
    front.supportOnline = row.presence;
    front.featureType = row.presence ? 2 : 0;
    auto ctrl = Enter();
    ctrl->isBack2Login = row.back2Login;
    ctrl->quitMeetingRoom();
    EXPECT_TRUE(Left());
    EXPECT_EQ(LoginShown(), row.login);
    EXPECT_EQ(HomeShown(), !row.login);
    EXPECT_EQ(refresh.count, row.refresh ? 1 : 0);
    if (!row.login && !row.refresh) {
      EXPECT_TRUE(KQWndLoginCtrl::instance()->isLoadingViewShown()) << "no new login";
    }
    EXPECT_FALSE(ctrl->isBack2Login);
  }
}

TEST_F(SessionEnd, ALostSessionReentersThroughTheStartupWindowInReconnectMode) {
  auto ctrl = Enter();
  std::weak_ptr<NSWindow> window = ctrl->window();
  bool released = false;
  startup.drive = [&] { released = !KQWndMainFrameCtrl::bExistInstance(); };
  ctrl->OnSessionClosed(0);
  const std::vector<std::string> expected = {"step 4", "reconnect YES", "startup started", "startup shown"};
  EXPECT_EQ(log, expected);
  EXPECT_TRUE(released) << "the re-entry began while the old window still existed";
  EXPECT_TRUE(window.expired() || !window.lock()->isVisible());
}

TEST_F(SessionEnd, ASessionCloseWhileTheReconnectingAlertShowsOnlyStartsTheCountdown) {
  front.supportOnline = true;
  front.featureType = 2;
  auto ctrl = Enter();
  Send(presence().signalReconnectStart, 1);
  ASSERT_TRUE(ctrl->networkReconnectAlert);
  ctrl->OnSessionClosed(0);
  EXPECT_FALSE(Left());
  EXPECT_TRUE(ctrl->reconnectTimer) << "the presence countdown decides";
  EXPECT_EQ(std::count(log.begin(), log.end(), "startup started"), 0);
}

// The notices and sheets as pictures (Pango text): each shows what changed in it.
class SessionEndPictures : public SessionEnd {
 protected:
  // The pictures lay their texts out with Pango.
  void SetUp() override {
    SessionEnd::SetUp();
    TextSystem::usePango();
  }
  // The window's picture; its distinct colours in *colours.
  std::vector<uint32_t> Picture(NSWindow& window, const std::string& name, bool withSheet = false) {
    const std::string path = pictures / (name + ".png");
    EXPECT_TRUE(withSheet ? Renderer::writePNGWithSheet(window, path) : Renderer::writePNG(window, path)) << name;
    testsupport::PngPicture png(path);
    std::vector<uint32_t> pixels;
    if (!png.ok()) return pixels;
    for (int y = 0; y < png.height(); ++y)
      for (int x = 0; x < png.width(); ++x) pixels.push_back(png.at(x, y));
    return pixels;
  }
  static size_t Colours(const std::vector<uint32_t>& pixels) {
    return std::set<uint32_t>(pixels.begin(), pixels.end()).size();
  }
  testsupport::TempDir pictures;
};

TEST_F(SessionEndPictures, TheNoticesAndSheetsShowTheirTextsAndCountdowns) {
  auto ctrl = Enter();
  // The apply window.
  ctrl->showApplyManagerAlert();
  const auto apply = Picture(*ctrl->wnd_ApplyManager, "apply");
  EXPECT_GT(Colours(apply), 2u) << "the apply window shows no text";
  ctrl->cancel();
  // The chair-password sheet, before and after a refused password.
  ctrl->onApplyChair();
  const auto sheet = Picture(*ctrl->wnd_ChairPsd, "chair");
  ctrl->btn_OK->performClick();
  ASSERT_FALSE(ctrl->lab_PsdErrorMsg->isHidden());
  const auto refused = Picture(*ctrl->wnd_ChairPsd, "chair-refused");
  EXPECT_NE(sheet, refused) << "the error text does not show";
  EXPECT_GT(Picture(*ctrl->window(), "meeting-with-sheet", true).size(), 0u);
  ctrl->onChairPsdCancel();
  // The reconnecting alert, before and during its countdown.
  Send(presence().signalReconnectStart, 1);
  ASSERT_TRUE(ctrl->networkReconnectAlert);
  const auto reconnecting = Picture(*ctrl->networkReconnectAlert->window(), "reconnecting");
  AdvanceSeconds(60);
  ASSERT_TRUE(WaitFor([&] { return ctrl->reconnectCountDown == 9; }));
  const auto counting = Picture(*ctrl->networkReconnectAlert->window(), "reconnecting-10");
  EXPECT_NE(reconnecting, counting) << "the countdown does not show";
  Send(presence().signalReconnectSuccess, 1);
  // The removal notice at 5 and at 4 seconds.
  ctrl->OnUserKicked(kGuest);
  ASSERT_TRUE(WaitFor([&] { return ctrl->kickedCountDown == 4; }));
  const auto five = Picture(*ctrl->wnd_AlertMsg, "removal-5");
  NSRunLoop::advance(1000);
  ASSERT_TRUE(WaitFor([&] { return ctrl->kickedCountDown == 3; }));
  const auto four = Picture(*ctrl->wnd_AlertMsg, "removal-4");
  EXPECT_GT(Colours(five), 2u);
  EXPECT_NE(five, four) << "the button's countdown does not show";
}

// The rows of the picture, left of its buttons (x < 160), that hold text (dark pixels).
size_t TextRows(const std::string& path) {
  testsupport::PngPicture png(path);
  size_t rows = 0;
  for (int y = 0; png.ok() && y < png.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < 160 && x < png.width() && !ink; ++x) {
      const uint32_t p = png.at(x, y);
      ink = ((p >> 16) & 0xff) < 100 && ((p >> 8) & 0xff) < 100 && (p & 0xff) < 100;
    }
    if (ink) ++rows;
  }
  return rows;
}

// A message longer than one line wraps inside its label instead of losing its end.
TEST_F(SessionEndPictures, LongMessagesWrapInTheirNoticesAndPanels) {
  auto ctrl = Enter();
  ctrl->OnUserKicked(kGuest);
  ASSERT_TRUE(ctrl->wnd_AlertMsg->isVisible());
  Picture(*ctrl->wnd_AlertMsg, "removal");
  ctrl->kickedFunction();
  auto next = Enter();
  next->showApplyManagerAlert();
  Picture(*next->wnd_ApplyManager, "apply");
  next->cancel();
  // One line of text takes about 12 rows at this size; the two messages need two lines.
  for (const char* name : {"removal", "apply"}) {
    SCOPED_TRACE(name);
    EXPECT_GT(TextRows(pictures / (std::string(name) + ".png")), 16u) << "the message is cut to one line";
  }
}

// The same notices live on an Xvfb display of the test's own, read back from the screen
// with xwd: each picture shows its change where the view that changed lies.
class SessionEndLive : public SessionEndPictures {
 protected:
  using Png = testsupport::PngPicture;
  using Box = gallerycapture::Box;

  void SetUp() override {
    SessionEndPictures::SetUp();
    xvfb = std::make_unique<testsupport::XvfbServer>("1280x800x24");
    ASSERT_FALSE(xvfb->display().empty());
    display = X11Display::open(xvfb->display());
    ASSERT_TRUE(display);
  }

  // The window as the screen shows it (windows over it count), read until `shows` holds
  // of a read of the window's size, its title bar included (20 s at most). The last read
  // of that size when none did; nil when none was read.
  std::unique_ptr<Png> Live(const std::shared_ptr<NSWindow>& window, const std::string& name,
                            const std::function<bool(const Png&)>& shows) {
    const NSSize size = window->frame().size;
    return gallerycapture::ReadLiveWindow(
        *display, xvfb->display(), window, pictures / ("live-" + name + ".png"), pictures.path(),
        [&](const Png& png) { return png.width() == int(size.width) && png.height() == int(size.height); }, shows);
  }

  // The view's place in its window's picture (title bar included), rows from the top.
  static Box Place(NSView& view) {
    const NSRect f = view.convertRectToView(view.bounds(), nullptr);
    const int height = int(view.window()->frame().size.height);
    return {int(f.origin.x), height - int(f.origin.y + f.size.height), int(f.size.width), int(f.size.height)};
  }

  // Pixels of the box near the colour (within `within` a channel).
  static int Near(const Png& png, const Box& b, uint32_t colour, int within = 40) {
    int n = 0;
    for (int y = std::max(b.y, 0); y < std::min(b.y + b.h, png.height()); ++y)
      for (int x = std::max(b.x, 0); x < std::min(b.x + b.w, png.width()); ++x)
        n += testsupport::ChannelDistance(png.at(x, y), colour) <= within;
    return n;
  }

  // Pixels of the box that stand apart from its background (the colour at its top-left
  // corner): the text and lines drawn in it.
  static int Ink(const Png& png, const Box& b) {
    if (b.w <= 0 || b.h <= 0 || b.x < 0 || b.y < 0 || b.x + b.w > png.width() || b.y + b.h > png.height()) return -1;
    const uint32_t background = png.at(b.x, b.y);
    int n = 0;
    for (int y = b.y; y < b.y + b.h; ++y)
      for (int x = b.x; x < b.x + b.w; ++x) n += testsupport::ChannelDistance(png.at(x, y), background) > 60;
    return n;
  }

  // The first and last columns of the box with text-dark pixels (within 90 of black).
  static std::pair<int, int> DarkColumns(const Png& png, const Box& b) {
    int first = b.x + b.w, last = b.x - 1;
    for (int y = std::max(b.y, 0); y < std::min(b.y + b.h, png.height()); ++y)
      for (int x = std::max(b.x, 0); x < std::min(b.x + b.w, png.width()); ++x)
        if (testsupport::ChannelDistance(png.at(x, y), 0x000000) <= 90) first = std::min(first, x), last = std::max(last, x);
    return {first, last};
  }

  // Pixels of the box that differ between the two pictures.
  static int Changed(const Png& a, const Png& b, const Box& box) {
    int n = 0;
    for (int y = box.y; y < box.y + box.h && y < a.height() && y < b.height(); ++y)
      for (int x = box.x; x < box.x + box.w && x < a.width() && x < b.width(); ++x)
        n += testsupport::ChannelDistance(a.at(x, y), b.at(x, y)) > 60;
    return n;
  }

  static uint32_t Rgb(const NSColorRef& colour) {
    auto channel = [](double v) { return uint32_t(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
    return colour ? channel(colour->red) << 16 | channel(colour->green) << 8 | channel(colour->blue) : 0;
  }

  std::unique_ptr<testsupport::XvfbServer> xvfb;
  std::shared_ptr<X11Display> display;
};

// Each label's text in its own region; empty regions stay empty.
TEST_F(SessionEndLive, TheApplyWindowShowsItsMessageAndBothButtons) {
  auto ctrl = Enter();
  ctrl->showApplyManagerAlert();
  ASSERT_TRUE(ctrl->wnd_ApplyManager->isVisible());
  const Box message = Place(*ctrl->lab_applyManagerMsg), apply = Place(*ctrl->btn_ApplyManager),
            cancel = Place(*ctrl->btn_CloseWnd);
  const Box gap{apply.x, message.y + message.h + 2, apply.w, std::max(1, apply.y - message.y - message.h - 4)};
  auto live = Live(ctrl->wnd_ApplyManager, "apply", [&](const Png& png) {
    return Ink(png, message) > 100 && Ink(png, apply) > 20 && Ink(png, cancel) > 20;
  });
  ASSERT_TRUE(live) << "the apply window was not read from the screen";
  EXPECT_GT(Ink(*live, message), 100) << "no message text on the screen";
  EXPECT_GT(Ink(*live, apply), 20);
  EXPECT_GT(Ink(*live, cancel), 20);
  EXPECT_EQ(Ink(*live, gap), 0) << "something is drawn between the message and its buttons";
  const uint32_t text = Rgb(ctrl->lab_applyManagerMsg->textColor());
  EXPECT_GT(Near(*live, message, text), 50) << "the message is not in its colour";
}

// The password field shows; the error label is empty until a refused password, then
// holds the error in its colour; the prompt stays as it was.
TEST_F(SessionEndLive, TheChairSheetShowsItsErrorUnderTheFieldOnlyAfterARefusal) {
  auto ctrl = Enter();
  ctrl->onApplyChair();
  ASSERT_TRUE(ctrl->wnd_ChairPsd->isVisible());
  const Box error = Place(*ctrl->lab_PsdErrorMsg), prompt = Place(*ctrl->lab_PsdMsg);
  auto before = Live(ctrl->wnd_ChairPsd, "chair", [&](const Png& png) { return Ink(png, prompt) > 50; });
  ASSERT_TRUE(before);
  EXPECT_GT(Ink(*before, prompt), 50) << "no prompt on the screen";
  EXPECT_EQ(Ink(*before, error), 0) << "an error shows before any check";
  // The field the password goes into stands out from the sheet, as the start-up
  // window's does.
  const Box field = Place(*ctrl->edit_Psd);
  const uint32_t sheet = before->at(prompt.x, prompt.y);
  EXPECT_GT(testsupport::ChannelDistance(sheet, 0xFFFFFF), 8) << "the sheet itself is white";
  EXPECT_GT(Near(*before, field, 0xFFFFFF, 2), field.w * field.h / 2) << "the password field does not show";
  ctrl->btn_OK->performClick();
  ASSERT_FALSE(ctrl->lab_PsdErrorMsg->isHidden());
  EXPECT_EQ(ctrl->lab_PsdErrorMsg->stringValue(), Text("mainframeWnd_Msg_ChairPsdIsEmpty"));
  auto refused = Live(ctrl->wnd_ChairPsd, "chair-refused", [&](const Png& png) { return Ink(png, error) > 50; });
  ASSERT_TRUE(refused);
  EXPECT_GT(Ink(*refused, error), 50) << "the refusal does not show under the field";
  EXPECT_GT(Near(*refused, error, Rgb(ctrl->lab_PsdErrorMsg->textColor())), 30) << "the error is not in its colour";
  EXPECT_EQ(Changed(*before, *refused, prompt), 0) << "the prompt changed with the error";
  ctrl->onChairPsdCancel();
}

// The alert's informative text turns into the countdown; its button, whose title is
// read whole, stays.
TEST_F(SessionEndLive, TheReconnectingAlertShowsItsCountdownInPlaceOfItsText) {
  auto ctrl = Enter();
  Send(presence().signalReconnectStart, 1);
  auto alert = ctrl->networkReconnectAlert;
  ASSERT_TRUE(alert);
  std::shared_ptr<NSView> informative;
  for (const auto& view : alert->window()->contentView()->subviews()) {
    auto field = std::dynamic_pointer_cast<NSTextField>(view);
    if (field && field->stringValue() == alert->informativeText()) informative = field;
  }
  ASSERT_TRUE(informative) << "the alert's text is not among its views";
  ASSERT_FALSE(alert->buttons().empty());
  const Box text = Place(*informative), button = Place(*alert->buttons().front());
  auto reconnecting = Live(alert->window(), "reconnecting", [&](const Png& png) {
    return Ink(png, text) > 50 && Ink(png, button) > 20;
  });
  ASSERT_TRUE(reconnecting);
  EXPECT_GT(Ink(*reconnecting, text), 50) << "no text on the screen";
  EXPECT_GT(Ink(*reconnecting, button), 20) << "no button on the screen";
  // Its title is read whole: laid out inside the button, with room on both sides.
  auto quit = alert->buttons().front();
  const NSSize title = TextSystem::current().sizeOfText(*NSString::from(quit->title()), *quit->font());
  EXPECT_LE(title.width + 16, quit->frame().size.width) << quit->title() << " does not fit its button";
  const auto [left, right] = DarkColumns(*reconnecting, button);
  EXPECT_GE(left, button.x + 8) << "the title runs into the button's left edge";
  EXPECT_LE(right, button.x + button.w - 8) << "the title runs into the button's right edge";
  AdvanceSeconds(60);
  ASSERT_TRUE(WaitFor([&] { return ctrl->reconnectCountDown == 9; }));
  EXPECT_EQ(alert->informativeText(), Format(Text("ReconnectFailed"), "10"));
  auto counting = Live(alert->window(), "reconnecting-10",
                       [&](const Png& png) { return Changed(*reconnecting, png, text) > 50; });
  ASSERT_TRUE(counting);
  EXPECT_GT(Changed(*reconnecting, *counting, text), 50) << "the countdown does not show on the screen";
  EXPECT_EQ(Changed(*reconnecting, *counting, button), 0) << "the button changed with the text";
  Send(presence().signalReconnectSuccess, 1);
}

// The removal notice: the message names the remover, the button's title counts down
// and nothing else in the notice moves.
TEST_F(SessionEndLive, TheRemovalNoticesButtonCountsDownOnTheScreen) {
  auto ctrl = Enter();
  ctrl->OnUserKicked(kGuest);
  ASSERT_TRUE(WaitFor([&] { return ctrl->kickedCountDown == 4; }));
  ASSERT_TRUE(ctrl->wnd_AlertMsg->isVisible());
  const Box message = Place(*ctrl->lab_AlertMsg), button = Place(*ctrl->btn_AlertOK);
  auto five = Live(ctrl->wnd_AlertMsg, "removal-5",
                   [&](const Png& png) { return Ink(png, message) > 100 && Ink(png, button) > 20; });
  ASSERT_TRUE(five);
  EXPECT_GT(Ink(*five, message), 100) << "no message on the screen";
  EXPECT_GT(Ink(*five, button), 20) << "no button title on the screen";
  NSRunLoop::advance(1000);
  ASSERT_TRUE(WaitFor([&] { return ctrl->kickedCountDown == 3; }));
  EXPECT_EQ(ctrl->btn_AlertOK->title(), KickButton(4));
  auto four = Live(ctrl->wnd_AlertMsg, "removal-4", [&](const Png& png) { return Changed(*five, png, button) > 5; });
  ASSERT_TRUE(four);
  EXPECT_GT(Changed(*five, *four, button), 5) << "the button's countdown does not show on the screen";
  EXPECT_EQ(Changed(*five, *four, message), 0) << "the message changed with the countdown";
  ctrl->kickedFunction();
  EXPECT_TRUE(Left());
}

}  // namespace session_end_test
