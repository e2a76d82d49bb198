// The meeting window's room events: each handled event as a row of the panel calls it
// makes, in order, with recording panels installed through the panel factory; the
// events it ignores accepted without a call; the special cases played through the
// scripted room's own notify; the invitation code a text gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/guid_text.h"
#include "clientcommon/meetingcore/CUserManager.h"
#include "clientcommon/meetingcore/IConfMainNotify.h"
#include "filetransfer/IFileManager.h"
#include "platform/appkit/NSAlert.h"
#include "platform/appkit/TextSystem.h"
#include "platform/camera/Camera.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TempHome.h"
#include "ui/app/KQMediaAuthorizationManager.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/window/MediaAuthorization.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/foundation/models/RemoteParamObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/VoteObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/meeting/VideoAreaPanel.h"
#include "ui/meeting/members/KQViewMeetingUserCtrl.h"

// Named, not anonymous: the suite's sources are compiled together.
namespace room_events_test {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;
using testsupport::ServiceLog;

// Both the local user and the guest carry right 2 in the fixture's room and the listener right 1.
// The terminal appears only in the room that the layout test builds for itself.
constexpr uint32_t kLocal = 4001;
constexpr uint32_t kGuest = 4002;
constexpr uint32_t kListener = 4003;
constexpr uint32_t kTerminal = 4004;

std::string Id(uint64_t id) { return std::to_string(id); }
// A null user becomes the word "nil" in the log line, so an event that passes no user fails as a
// readable difference instead of a crash.
std::string Id(const std::shared_ptr<RoomUserInfoObj>& user) { return user ? Id(user->dwUserID) : "nil"; }
std::string YesNo(bool value) { return value ? "YES" : "NO"; }

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

// The panels of the window, each call a line of the services' log, so that the order
// across panels and the data area shows.
template <class Interface>
class EventPanel : public Interface {
 public:
  // The log is held as a plain pointer and written on each call, so it has to outlive every panel.
  // The fixtures ensure this by declaring the services, which own the log, before the panels.
  EventPanel(std::string name, ServiceLog* log) : m_name(std::move(name)), m_log(log) {}
  // A real view with a size of its own, because the window places each panel's view in its layout.
  std::shared_ptr<NSView> view() override { return m_view; }

 protected:
  // The panel's name and a dot open each line. Routed() selects lines by that prefix, so a panel
  // with a new name has to be added to its list or its calls stay invisible to the tests.
  void Log(const std::string& call) { m_log->push_back(m_name + "." + call); }

 private:
  std::string m_name;
  ServiceLog* m_log;
  std::shared_ptr<NSView> m_view = NSView::make(NSMakeRect(0, 0, 200, 150));
};

// Overrides only the calls the tables name; whatever else the interface offers keeps the
// interface's own behaviour and leaves no line.
class EventMemberPanel final : public EventPanel<IMeetingUserPanel> {
 public:
  using EventPanel::EventPanel;
  void OnUserEnter(const std::shared_ptr<RoomUserInfoObj>& user) override { Log("OnUserEnter(" + Id(user) + ")"); }
  void OnUserLeave(uint64_t id) override { Log("OnUserLeave(" + Id(id) + ")"); }
  void UpdateUserInfo(const std::shared_ptr<RoomUserInfoObj>& user) override { Log("UpdateUserInfo(" + Id(user) + ")"); }
  void OnUserUpdateByUserID(uint64_t id) override { Log("OnUserUpdateByUserID(" + Id(id) + ")"); }
  void hideMenu(uint64_t id) override { Log("hideMenu(" + Id(id) + ")"); }
  // The documents list the panel owns: the recording one of the services.
  std::shared_ptr<IDocumentsViewCtrl> documentsVC() override {
    // Made on the first request and then kept, so the window talks to the same list each time. Its
    // calls show up under "Documents." and not under this panel's name.
    if (!m_documents) m_documents = MeetingServices::makeDocumentsViewCtrl();
    return m_documents;
  }

 private:
  std::shared_ptr<IDocumentsViewCtrl> m_documents;
};

class EventChatPanel final : public EventPanel<IChatPanel> {
 public:
  using EventPanel::EventPanel;
  void OnUserOnline(const std::shared_ptr<RoomUserInfoObj>& user) override { Log("OnUserOnline(" + Id(user) + ")"); }
  void OnUserEnter(const std::shared_ptr<RoomUserInfoObj>& user) override { Log("OnUserEnter(" + Id(user) + ")"); }
  void OnUserLeave(uint64_t id) override { Log("OnUserLeave(" + Id(id) + ")"); }
  void OnUserUpdateInfo(const std::shared_ptr<RoomUserInfoObj>& user) override {
    Log("OnUserUpdateInfo(" + Id(user) + ")");
  }
  void OnUserAudioState(uint64_t id, uint8_t state) override {
    // std::to_string has no overload for uint8_t, so the state is promoted to int and appears as a
    // digit such as "2", not as a character.
    Log("OnUserAudioState(" + Id(id) + "," + std::to_string(state) + ")");
  }
  void OnUserDataState(uint64_t id, uint8_t state) override {
    Log("OnUserDataState(" + Id(id) + "," + std::to_string(state) + ")");
  }
  void OnUserGroupStateMsg(uint64_t id, uint8_t state) override {
    Log("OnUserGroupStateMsg(" + Id(id) + "," + std::to_string(state) + ")");
  }
  void OnChatMsg(const std::shared_ptr<ChatMsgInfoObj>& message) override {
    Log("OnChatMsg(" + (message ? message->msg->utf8() : "nil") + ")");
  }
  void OnRoomEnableChat(bool on) override { Log("OnRoomEnableChat(" + YesNo(on) + ")"); }
  void OnRoomEnableP2PChat(bool on) override { Log("OnRoomEnableP2PChat(" + YesNo(on) + ")"); }
  void OnRoomEnablePubChat(bool on) override { Log("OnRoomEnablePubChat(" + YesNo(on) + ")"); }
  void OnUserEnableChat(uint64_t id, bool on) override { Log("OnUserEnableChat(" + Id(id) + "," + YesNo(on) + ")"); }
};

// Besides logging, this panel plays back what a test prepares: the answer to a camera's state
// change and the position list. It also notes what the window held at the moment of a leave.
class EventVideoArea final : public EventPanel<IVideoAreaPanel> {
 public:
  using EventPanel::EventPanel;
  void addUserVideo(uint64_t id, uint64_t media) override { Log("addUserVideo(" + Id(id) + "," + Id(media) + ")"); }
  bool onUserVideoState(uint64_t id, uint8_t state, uint64_t media) override {
    Log("onUserVideoState(" + Id(id) + "," + std::to_string(state) + "," + Id(media) + ")");
    // The window uses the answer: after true it also refreshes the member's row, after false it
    // does not, as the two camera rows of the event table show.
    return videoStateAnswer;
  }
  void OnUserLeave(uint64_t id) override {
    // What the window holds as the hosted terminal while the first panel hears of the leave.
    auto window = KQWndMainFrameCtrl::bExistInstance() ? KQWndMainFrameCtrl::instance() : nullptr;
    // Noted inside the call, because a test that looked only after the event could not tell
    // whether the terminal was let go before or after the panels heard of the leave.
    hostAtLeave = window && window->remoteVncHostUserInfo ? Id(window->remoteVncHostUserInfo) : "none";
    Log("OnUserLeave(" + Id(id) + ")");
  }
  void OnUserUpdateInfo(const std::shared_ptr<RoomUserInfoObj>& user) override {
    Log("OnUserUpdateInfo(" + Id(user) + ")");
  }
  void removeRecvVideoWhenHaveMain() override { Log("removeRecvVideoWhenHaveMain()"); }
  void makeUserVideoToFirst(uint64_t id, uint64_t media) override {
    Log("makeUserVideoToFirst(" + Id(id) + "," + Id(media) + ")");
  }
  std::shared_ptr<NSMutableArray> resetVideoListByList(const std::shared_ptr<NSArray>& list) override {
    Log(std::string("resetVideoListByList(") + (list ? "list" : "nil") + ")");
    // Null unless a test sets it. In the presenter rows the window calls this twice, first with
    // nil to obtain the positions and then with a list to apply them, which the log shows as "nil"
    // and "list".
    return positions;
  }
  void OnVideoPollingStateNotify(const std::shared_ptr<VideoPollingStateObj>& state) override {
    Log("OnVideoPollingStateNotify(" + (state ? std::to_string(state->id) : "nil") + ")");
  }

  bool videoStateAnswer = true;
  std::shared_ptr<NSMutableArray> positions;
  std::string hostAtLeave;
};

class EventStatusBar final : public EventPanel<IStatusBarPanel> {
 public:
  using EventPanel::EventPanel;
  void updateInlineCount() override { Log("updateInlineCount()"); }
  void OnUserUpdateInfo(const std::shared_ptr<RoomUserInfoObj>& user) override {
    Log("OnUserUpdateInfo(" + Id(user) + ")");
  }
};

// Installs the recording panels through the factory; the shells come back after.
class EventPanels {
 public:
  // The makers are only stored here; the panels come into being when a window is built. The object
  // must therefore exist before Enter, and a test that wants one of the window's own panels sets
  // that maker to null before entering.
  explicit EventPanels(ServiceLog* log) {
    // The layout panel needs no calls of its own, so the plain template with its view is enough.
    MeetingPanelFactory::setLayoutForLRMaker(
        [log] { return std::make_shared<EventPanel<IMeetingLayoutForLR>>("LayoutForLR", log); });
    MeetingPanelFactory::setMeetingUserMaker([log] { return std::make_shared<EventMemberPanel>("MeetingUser", log); });
    MeetingPanelFactory::setChatMaker([log] { return std::make_shared<EventChatPanel>("Chat", log); });
    MeetingPanelFactory::setVideoAreaMaker([this, log] {
      // The one panel the tests have to reach directly, to set its answers, so the latest one made
      // is remembered. The lambda holds this, which means the object must stay where it is while
      // the maker is installed.
      videoArea = std::make_shared<EventVideoArea>("VideoArea", log);
      return videoArea;
    });
    MeetingPanelFactory::setStatusBarMaker([log] { return std::make_shared<EventStatusBar>("StatusBar", log); });
  }
  // The makers refer to this object and to the log, so they have to be gone before either is; a
  // window built later would otherwise call into destroyed objects.
  ~EventPanels() {
    MeetingPanelFactory::setLayoutForLRMaker(nullptr);
    MeetingPanelFactory::setMeetingUserMaker(nullptr);
    MeetingPanelFactory::setChatMaker(nullptr);
    MeetingPanelFactory::setVideoAreaMaker(nullptr);
    MeetingPanelFactory::setStatusBarMaker(nullptr);
  }
  // Null until the first window is built, and replaced each time another window asks for a video
  // area.
  std::shared_ptr<EventVideoArea> videoArea;
};

// The notifications "userRightChangeNotification" carries, as YES or NO.
class RightChangeNotices {
 public:
  // The member initialisers run before this body, so the observer object already exists when it is
  // registered. Build the object after Enter, or the notices sent while entering are counted too.
  RightChangeNotices() {
    NSNotificationCenter::defaultCenter().addObserver(
        m_observer,
        [this](NSObject&, const NSNotification& note) {
          auto flag = ns_cast<NSNumber>(note.object());
          // A notice whose object is missing or is not a number is recorded as "nil", so it cannot
          // be mistaken for a NO.
          seen.push_back(flag ? YesNo(flag->boolValue()) : "nil");
        },
        "userRightChangeNotification", nullptr);
  }
  // The registered lambda writes to this object, so the registration has to end with it. For the
  // same reason it cannot be copied: a copy would share the observer and end the registration of
  // the first.
  ~RightChangeNotices() { NSNotificationCenter::defaultCenter().removeObserver(m_observer.get()); }
  RightChangeNotices(const RightChangeNotices&) = delete;
  RightChangeNotices& operator=(const RightChangeNotices&) = delete;
  std::vector<std::string> seen;

 private:
  std::shared_ptr<NSObject> m_observer = std::make_shared<NSObject>();
};

// The fixed text metrics of the other UI suites, for the window's own video area.
struct FixedMetrics {
  // Bound to a scope, so the usual text measuring comes back even when a failed ASSERT leaves the
  // test early.
  FixedMetrics() { TextSystem::useFixedMetrics(); }
  ~FixedMetrics() { TextSystem::usePango(); }
};

// The room exists from construction on, but a window only after Enter. Events are given either
// straight to the window, to test its handling alone, or through the room's notify, which adds the
// conversion from the core's data.
class RoomEvents : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }

  void SetUp() override {
    NSUserDefaults::resetStandardUserDefaults();
    platform::camera::SetCameraBackend(&cameras);
    // Gives the guest a third camera that is only asked for, next to cameras 0 and 3 that are
    // broadcast. UseRoom replaces the room, so a test that calls it does not have this request.
    room->AddRequestedCamera(kGuest, 1);
    // Without a client configuration the window keeps its first state: the tests set
    // what they need of it.
    ConfDataContainerAdaptor::getInstance()->config = nullptr;
    MediaAuthorization::setAudioCheck([this] {
      // The check writes into the same log as the panels, so a test can see that the microphone is
      // asked about before a panel is told.
      services.log.push_back("MediaAuthorization.audioAuthorizationCheck()");
      return true;
    });
  }

  void TearDown() override {
    // The window goes first and the loop is drained after it, while the room, the panels and the
    // checks still exist; the hooks are removed only when no queued work is left that could call
    // them.
    KQWndMainFrameCtrl::destroyMainFrame();
    platform::ProcessMainLoop().RunUntilIdle();
    MediaAuthorization::setAudioCheck(nullptr);
    ConfDataContainerAdaptor::getInstance()->config = m_config;
    platform::camera::SetCameraBackend(nullptr);
    NSUserDefaults::resetStandardUserDefaults();
  }

  // The start-up window's hand-over; the log starts empty after it.
  std::shared_ptr<KQWndMainFrameCtrl> Enter() {
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    platform::ProcessMainLoop().RunUntilIdle();
    services.log.clear();
    room->ClearCalls();
    return KQWndMainFrameCtrl::instance();
  }

  ScriptedMeetingRoom& UseRoom(const std::vector<ScriptedParticipant>& participants) {
    // The old room is destroyed before the new one is built; a plain assignment would do it the
    // other way round. No window should be open on the old room at this point.
    room.reset();
    room = std::make_unique<ScriptedMeetingRoom>(participants, testsupport::ScriptedRoles{{"attendee", {"Audio", "Video", "Chat"}}});
    return *room;
  }

  // The participant as the user manager holds it.
  static std::shared_ptr<RoomUserInfoObj> Participant(uint64_t id) {
    auto user = std::make_shared<RoomUserInfoObj>();
    // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. With an
    // unknown id the failure is reported and an unfilled record is returned.
    EXPECT_TRUE(ConfDataContainerAdaptor::getInstance()->userMgr->getUser(id, user.get())) << id;
    return user;
  }

  // The window's own video area (no recording one installed) over the room's render and
  // media fakes, split in four; null when the window holds another.
  std::shared_ptr<KQViewVideoAreaCtrl> OwnVideoArea(KQWndMainFrameCtrl& ctrl) {
    auto panel = std::dynamic_pointer_cast<VideoAreaPanel>(ctrl.viewCtrl_VideoArea);
    if (!panel) return nullptr;
    // The area gets its renderers and its media source before the split is set, so tiles laid out
    // by the split already find both. The media source is asked for through the room member each
    // time, not remembered.
    auto area = panel->area();
    area->renderManagers = room->RenderManagers();
    area->mediaProcessor = [this] { return room->MultiAV(); };
    area->setSplitAndWndState(4, ctrl.MainframeWndState);
    return area;
  }

  // What the room event reached: the panels, the data area and the windows it routes to.
  std::vector<std::string> Routed() const {
    // Works as a filter for the whole suite: lines of other services, such as the main menu's, are
    // dropped, so the tables need not list them. The order of the remaining lines is kept, which
    // makes the comparisons tests of order as well.
    static const char* const kRouted[] = {"MeetingUser.", "Chat.",      "VideoArea.",       "StatusBar.",
                                          "DataArea.",    "Vote.",      "Documents.",       "RemoteSystemSet.",
                                          "LayoutSet.",   "LayoutForLR.", "MediaAuthorization."};
    std::vector<std::string> routed;
    for (const std::string& line : services.log)
      if (std::any_of(std::begin(kRouted), std::end(kRouted), [&](const char* p) { return line.rfind(p, 0) == 0; }))
        routed.push_back(line);
    return routed;
  }

  // Read during construction, before SetUp sets the container's configuration to null, and put
  // back in TearDown.
  std::shared_ptr<ConfConfigAdaptor> m_config = ConfDataContainerAdaptor::getInstance()->config;
  testsupport::TempHome home;
  platform::camera::VirtualCameras cameras;
  testsupport::FakeMeetingServices services;
  // Declared after the services whose log it uses and before the frames, so at the end the frames
  // go first, then the makers, then the log.
  EventPanels panels{&services.log};
  MainFrameClass frames;
  std::unique_ptr<ScriptedMeetingRoom> room = std::make_unique<ScriptedMeetingRoom>(
      std::vector<ScriptedParticipant>{{kLocal, "me", "attendee", 2, 0, 1, {5}},
                                       {kGuest, "guest", "attendee", 2, 0, 1, {0, 3}},
                                       {kListener, "listener", "attendee", 1, 0, 1, {}}},
      testsupport::ScriptedRoles{{"attendee", {"Audio", "Video", "Chat"}}});
};

struct RouteRow {
  using Step = std::function<void(KQWndMainFrameCtrl&)>;
  using Event = std::function<void(MeetingRoomStateDelegate&)>;
  // The last argument may be left out, and prepare may be an empty function; the loop tests both
  // before calling them. Most rows need only the event and the calls it should make.
  RouteRow(const char* n, Step before, Event e, std::vector<std::string> expected, Step after = {})
      : name(n), prepare(std::move(before)), event(std::move(e)), calls(std::move(expected)), check(std::move(after)) {}
  const char* name;
  Step prepare;
  Event event;
  std::vector<std::string> calls;
  Step check;
};

TEST_F(RoomEvents, EachHandledEventReachesItsPanelsInOrder) {
  auto ctrl = Enter();
  auto guest = Participant(kGuest);
  // These values are set on the object that the event carries and come back in the expected calls:
  // 2 in OnUserVNCState, 253 in OnUserVNCAudioState, and 1, 2, 2 in OnUserMediaShare. The
  // listener's record keeps its plain values, so its entering makes none of these calls.
  guest->bVNCState = 2;
  guest->bVNCAudioID = 253;
  guest->bAudioShareID = 1;
  guest->bVideoShareID = 2;
  guest->bMediaShareState = 2;
  auto plain = Participant(kListener);
  auto message = std::make_shared<ChatMsgInfoObj>();
  message->msg->setString("hello");
  auto vote = std::make_shared<VoteInfoObj>();
  vote->voteID = 31;
  auto answers = NSMutableArray::make();
  auto answer = std::make_shared<VoteResultItemObj>();
  answer->itemIndex = 0;
  // Item 0 with the single selection 2 appears in the expected line as "[0(2)]".
  answer->itemSelectList->addObject(NSNumber::numberWithInteger(2));
  answers->addObject(answer);
  auto file = std::make_shared<FileListItemObj>();
  file->strFileDisplayName->setString("agenda.pdf");
  auto audioParam = std::make_shared<RemoteAudioParamObj>();
  auto videoParam = std::make_shared<RemoteVideoParamObj>();
  auto polling = std::make_shared<VideoPollingStateObj>();
  polling->id = 7;
  auto text = [](const char* value) { return NSMutableString::make(value); };
  // The expected lines are built from the description of the very object handed in, so they show
  // that the window passes on that content without fixing the format of the description here.
  auto describe = [](const std::shared_ptr<NSObject>& object) { return object->description(); };
  auto positions = NSMutableArray::make();
  positions->addObject(std::make_shared<DataBlockObj>());
  // A vote tab, then the selected whiteboard 77.
  // The tab bar's tabs: recording a state reads them from there.
  auto whiteboardTabs = [&](KQWndMainFrameCtrl&) {
    // With index 1 selected the window finds a block of type 1 and activates its id, giving
    // "DataArea.activeWB(77)". The first tab has another type, so a window that took the first tab
    // instead of the selected one would miss that call.
    auto tab = std::make_shared<DataBlockObj>();
    tab->dataType = 5;
    auto board = std::make_shared<DataBlockObj>();
    board->dataType = 1;
    board->dataID = 77;
    services.dataArea->tabBar.tabs = {tab, board};
    services.dataArea->tabBar.selected = 1;
  };
  // The local user's role, as the room holds it.
  auto chairs = [](uint8_t right) {
    return [right](KQWndMainFrameCtrl&) {
      // Changes the stored record, which the loop does not set back. A row that makes the local
      // user chair therefore needs chairs(2) as its closing step, or the rows after it would run
      // as chair.
      auto local = Participant(kLocal);
      local->bUserRight = right;
      ASSERT_TRUE(ConfDataContainerAdaptor::getInstance()->userMgr->modifyUser(kLocal, local.get()));
    };
  };
  auto videoAnswer = [this](bool accepts) {
    // The panel is looked up when the row runs and not when the table is built, so the step works
    // on the area the window holds at that time.
    return [this, accepts](KQWndMainFrameCtrl&) { panels.videoArea->videoStateAnswer = accepts; };
  };

  // The order within each list is part of the expectation. On a leave the video area hears first
  // and the data area closes the user's shares last; on an entry the member list, the chat and the
  // count come before the shares and the videos.
  const std::vector<RouteRow> rows = {
      {"online", {}, [&](auto& w) { w.OnUserOnline(plain); },
       {"MeetingUser.OnUserEnter(4003)", "Chat.OnUserOnline(4003)", "StatusBar.updateInlineCount()"}},
      {"enter, nothing shared", {}, [&](auto& w) { w.OnUserEnter(plain); },
       {"MeetingUser.OnUserEnter(4003)", "Chat.OnUserEnter(4003)", "StatusBar.updateInlineCount()"}},
      {"enter, sharing, cameras 0 and 3 broadcast, 1 asked for", {}, [&](auto& w) { w.OnUserEnter(guest); },
       {"MeetingUser.OnUserEnter(4002)", "Chat.OnUserEnter(4002)", "StatusBar.updateInlineCount()",
        "DataArea.OnUserVNCState(4002,2)", "DataArea.OnUserVNCAudioState(4002,253)",
        "DataArea.OnUserMediaShare(4002,1,2,2)", "VideoArea.addUserVideo(4002,0)", "VideoArea.addUserVideo(4002,3)"}},
      {"leave", {}, [](auto& w) { w.OnUserLeave(kGuest); },
       {"VideoArea.OnUserLeave(4002)", "MeetingUser.OnUserLeave(4002)", "Chat.OnUserLeave(4002)",
        "StatusBar.updateInlineCount()", "DataArea.closeUserVNC(4002)", "DataArea.closeUserMediaShare(4002)"}},
      {"devices changed", {}, [](auto& w) { w.OnUserAVInfoState(kGuest); }, {"MeetingUser.OnUserUpdateByUserID(4002)"}},
      {"another's audio broadcast", {}, [](auto& w) { w.OnUserAudioState(kGuest, 0, 2); },
       {"MeetingUser.OnUserUpdateByUserID(4002)"}},
      {"own audio off", {}, [](auto& w) { w.OnUserAudioState(kLocal, 0, 0); },
       {"StatusBar.OnUserUpdateInfo(4001)", "DataArea.autoCloseAllSelfShareItem(NO)", "DataArea.UpdateWBBtnPage(NO)", "Chat.OnUserAudioState(4001,0)",
        "MeetingUser.OnUserUpdateByUserID(4001)"}},
      {"another becomes presenter", {}, [](auto& w) { w.OnUserDataState(kGuest, 2); },
       {"VideoArea.removeRecvVideoWhenHaveMain()", "MeetingUser.OnUserUpdateByUserID(4002)"}},
      {"another becomes presenter, the local user chairs", chairs(3), [](auto& w) { w.OnUserDataState(kGuest, 2); },
       {"MeetingUser.OnUserUpdateByUserID(4002)"}, chairs(2)},
      {"another asks to present", {}, [](auto& w) { w.OnUserDataState(kGuest, 1); },
       {"MeetingUser.OnUserUpdateByUserID(4002)"}},
      {"local becomes presenter",
       [&](KQWndMainFrameCtrl& w) {
         // Both halves are needed for the full path: the tabs lead to the activeWB call, and the
         // position list is what the second resetVideoListByList and the closing check depend on.
         whiteboardTabs(w);
         panels.videoArea->positions = positions;
       },
       [](auto& w) { w.OnUserDataState(kLocal, 2); },
       {"VideoArea.removeRecvVideoWhenHaveMain()", "StatusBar.OnUserUpdateInfo(4001)", "DataArea.autoCloseAllSelfShareItem(NO)", "DataArea.UpdateWBBtnPage(NO)", 
        "DataArea.OnUserDataState(4001,2)", "VideoArea.makeUserVideoToFirst(4001,5)",
        "VideoArea.resetVideoListByList(nil)", "VideoArea.resetVideoListByList(list)", "DataArea.activeWB(77)",
        "Chat.OnUserDataState(4001,2)", "MeetingUser.OnUserUpdateByUserID(4001)"},
       [&](KQWndMainFrameCtrl& w) {
         ASSERT_EQ(w.MainframeWndState->splitArea->dataBlockList->count(), 1u);
         EXPECT_EQ(w.MainframeWndState->splitArea->dataBlockList->objectAtIndex(0), positions->objectAtIndex(0))
             << "the area's position list is the state's";
       }},
      {"local presenter, selected tab not a whiteboard",
       [&](KQWndMainFrameCtrl&) {
         // A single tab of type 5 is selected, so the list of expected calls is that of the row
         // before without activeWB.
         auto tab = std::make_shared<DataBlockObj>();
         tab->dataType = 5;
         services.dataArea->tabBar.tabs = {tab};
       },
       [](auto& w) { w.OnUserDataState(kLocal, 2); },
       {"VideoArea.removeRecvVideoWhenHaveMain()", "StatusBar.OnUserUpdateInfo(4001)", "DataArea.autoCloseAllSelfShareItem(NO)", "DataArea.UpdateWBBtnPage(NO)", 
        "DataArea.OnUserDataState(4001,2)", "VideoArea.makeUserVideoToFirst(4001,5)",
        "VideoArea.resetVideoListByList(nil)", "VideoArea.resetVideoListByList(list)", "Chat.OnUserDataState(4001,2)", "MeetingUser.OnUserUpdateByUserID(4001)"}},
      {"local presenter, selected tab past the list",
       [&](KQWndMainFrameCtrl&) { services.dataArea->tabBar.selected = 3; },
       [](auto& w) { w.OnUserDataState(kLocal, 2); },
       {"VideoArea.removeRecvVideoWhenHaveMain()", "StatusBar.OnUserUpdateInfo(4001)", "DataArea.autoCloseAllSelfShareItem(NO)", "DataArea.UpdateWBBtnPage(NO)", 
        "DataArea.OnUserDataState(4001,2)", "VideoArea.makeUserVideoToFirst(4001,5)",
        "VideoArea.resetVideoListByList(nil)", "VideoArea.resetVideoListByList(list)", "Chat.OnUserDataState(4001,2)", "MeetingUser.OnUserUpdateByUserID(4001)"}},
      {"local asks to present", {}, [](auto& w) { w.OnUserDataState(kLocal, 1); },
       {"StatusBar.OnUserUpdateInfo(4001)", "DataArea.autoCloseAllSelfShareItem(NO)", "DataArea.UpdateWBBtnPage(NO)", "DataArea.OnUserDataState(4001,1)",
        "MeetingUser.OnUserUpdateByUserID(4001)"}},
      {"local no longer presenter", {}, [](auto& w) { w.OnUserDataState(kLocal, 0); },
       {"StatusBar.OnUserUpdateInfo(4001)", "DataArea.autoCloseAllSelfShareItem(NO)", "DataArea.UpdateWBBtnPage(NO)", "DataArea.OnUserDataState(4001,0)",
        "Chat.OnUserDataState(4001,0)", "MeetingUser.OnUserUpdateByUserID(4001)"}},
      {"camera taken", videoAnswer(true), [](auto& w) { w.OnUserVideoState(kGuest, 2, 3); },
       {"VideoArea.onUserVideoState(4002,2,3)", "MeetingUser.OnUserUpdateByUserID(4002)"}},
      {"camera the area does not know", videoAnswer(false), [](auto& w) { w.OnUserVideoState(kGuest, 2, 9); },
       {"VideoArea.onUserVideoState(4002,2,9)"}},
      {"desktop share", {}, [](auto& w) { w.OnUserVNCState(kGuest, 2); }, {"DataArea.OnUserVNCState(4002,2)"},
       [](KQWndMainFrameCtrl& w) { EXPECT_TRUE(w.isShareDesktop); }},
      {"desktop share's sound", {}, [](auto& w) { w.OnUserVNCAudioState(kGuest, 253); },
       {"DataArea.OnUserVNCAudioState(4002,253)"}},
      {"media share", {}, [](auto& w) { w.OnUserMediaShare(kGuest, 1, 2, 2); },
       {"DataArea.OnUserMediaShare(4002,1,2,2)"}, [](KQWndMainFrameCtrl& w) { EXPECT_TRUE(w.isShareMedia); }},
      {"media share ends", [](KQWndMainFrameCtrl& w) { w.isShareMedia = true; },
       [](auto& w) { w.OnUserMediaShare(kGuest, 1, 2, 0); }, {"DataArea.OnUserMediaShare(4002,1,2,0)"},
       [](KQWndMainFrameCtrl& w) { EXPECT_FALSE(w.isShareMedia); }},
      {"participant updated", {}, [&](auto& w) { w.OnUserUpdateInfo(guest); },
       {"MeetingUser.UpdateUserInfo(4002)", "Chat.OnUserUpdateInfo(4002)", "VideoArea.OnUserUpdateInfo(4002)",
        "StatusBar.OnUserUpdateInfo(4002)", "StatusBar.updateInlineCount()"}},
      {"mark state", {}, [](auto& w) { w.OnUserWBMarkState(kGuest, 1); }, {"DataArea.OnUserWBMarkState(4002,1)"}},
      {"chat message", {}, [&](auto& w) { w.OnChatMsg(message); }, {"Chat.OnChatMsg(hello)"}},
      {"remote audio settings", {}, [&](auto& w) { w.OnAudioParamRep(kGuest, kListener, audioParam); },
       {"RemoteSystemSet.OnAudioParamRep(4002,4003," + describe(audioParam) + ")"}},
      {"remote video settings", {}, [&](auto& w) { w.OnVideoParamRep(kGuest, kListener, videoParam); },
       {"RemoteSystemSet.OnVideoParamRep(4002,4003," + describe(videoParam) + ")"}},
      {"room chat", {}, [](auto& w) { w.OnRoomEnableChat(false); }, {"Chat.OnRoomEnableChat(NO)"}},
      {"private chat", {}, [](auto& w) { w.OnRoomEnableP2PChat(true); },
       {"MeetingUser.hideMenu(4001)", "Chat.OnRoomEnableP2PChat(YES)"}},
      {"public chat", {}, [](auto& w) { w.OnRoomEnablePubChat(true); }, {"Chat.OnRoomEnablePubChat(YES)"}},
      {"one user's chat", {}, [](auto& w) { w.OnUserEnableChat(kGuest, false); }, {"Chat.OnUserEnableChat(4002,NO)"}},
      {"vote started", {}, [&](auto& w) { w.OnStartVote(kGuest, vote); },
       {"Vote.OnStartVote(4002," + describe(vote) + ")"}},
      {"vote stopped", {}, [](auto& w) { w.OnStopVote(kGuest, 31); }, {"Vote.OnStopVote(4002,31)"}},
      {"vote closed", {}, [](auto& w) { w.OnCloseVote(kGuest, 31); }, {"Vote.OnCloseVote(4002,31)"}},
      {"vote result told", {}, [&](auto& w) { w.OnBrdVoteResult(kGuest, vote); },
       {"Vote.OnBrdVoteResult(4002," + describe(vote) + ")"}},
      {"vote answer", {}, [&](auto& w) { w.OnVoteResult(kGuest, 31, true, answers); },
       {"Vote.OnVoteResult(4002,31,YES,[0(2)])"}},
      {"file added", {}, [&](auto& w) { w.OnAddFile(file); }, {"Documents.addDocument(" + describe(file) + ",NO)"}},
      {"file deleted", {}, [&](auto& w) { w.OnDelFile(text("{F1}")); }, {"Documents.deleteDocument({F1},NO)"}},
      {"folder added", {}, [&](auto& w) { w.OnAddDir(file); }, {"Documents.addDocument(" + describe(file) + ",YES)"}},
      {"folder deleted", {}, [&](auto& w) { w.OnDelDir(text("{D1}")); }, {"Documents.deleteDocument({D1},YES)"}},
      {"file renamed", {}, [&](auto& w) { w.OnRenameRep(text("{F1}"), text("minutes.pdf"), 0); },
       {"Documents.renameRep({F1},minutes.pdf)"}},
      {"group state", {}, [](auto& w) { w.OnUserGroupStateMsg(kGuest, 2); }, {"Chat.OnUserGroupStateMsg(4002,2)"}},
      {"video polling", {}, [&](auto& w) { w.OnVideoPollingStateNotify(polling); },
       {"VideoArea.OnVideoPollingStateNotify(7)"}},
      {"own online invitation", {}, [](auto& w) { w.OnEnableOnlineInvitation(kLocal, true); }, {},
       [](KQWndMainFrameCtrl&) { EXPECT_EQ(Participant(kLocal)->bEnableOnlineInvitation, 1); }},
      {"another's online invitation", {}, [](auto& w) { w.OnEnableOnlineInvitation(kGuest, true); }, {},
       [](KQWndMainFrameCtrl&) { EXPECT_EQ(Participant(kGuest)->bEnableOnlineInvitation, 0); }},
  };
  for (const RouteRow& row : rows) {
    SCOPED_TRACE(row.name);
    auto saved = std::make_shared<RoomWndStateObj>();
    // A copy, not another pointer to the same state, because events such as becoming presenter
    // change the window's state in place. Putting the copy back after the row keeps its position
    // list away from the next one.
    saved->copy(*ctrl->MainframeWndState);
    if (row.prepare) row.prepare(*ctrl);
    // Emptied after the preparation, so lines that the preparing step causes are not taken for the
    // event's.
    services.log.clear();
    row.event(*ctrl);
    EXPECT_EQ(Routed(), row.calls) << Lines(Routed());
    EXPECT_EQ(room->Calls(), std::vector<std::string>{}) << "nothing goes to the room";
    // Runs before the saved state is put back, since some of these checks read what the event left
    // in MainframeWndState.
    if (row.check) row.check(*ctrl);
    ctrl->MainframeWndState = saved;
    panels.videoArea->videoStateAnswer = true;
    // What a row prepared on the shared fakes is undone here. The row with the selection past the
    // list relies on it: it sets index 3 over an empty list of tabs and expects no activeWB call.
    panels.videoArea->positions.reset();
    services.dataArea->tabBar.tabs.clear();
    services.dataArea->tabBar.selected = 0;
  }
}

// Everything the window hears but does not act on: accepted, and nothing reaches a
// panel, the room or the window's own state. Those of the features still to come
// (window states, session end, rights, sign-in, recording, caption) go the same way
// for now, and remote device settings are refused.
TEST_F(RoomEvents, IgnoredEventsAreAcceptedWithoutACall) {
  // The caption banner measures its text.
  FixedMetrics metrics;
  auto ctrl = Enter();
  auto user = Participant(kGuest);
  auto text = NSMutableString::make("x");
  auto list = NSMutableArray::make();
  auto object = std::make_shared<NSObject>();
  using Event = std::function<void(MeetingRoomStateDelegate&)>;
  // Each event gets arguments that would mean something if it were acted on, such as the local
  // user's id or a state of 2, so silence cannot be put down to empty input.
  const std::vector<std::pair<const char*, Event>> ignored = {
      {"OnUserListEnter", [&](auto& w) { w.OnUserListEnter(list); }},
      {"OnSyncOver", [](auto& w) { w.OnSyncOver(0); }},
      {"OnUserAudioOutMute", [](auto& w) { w.OnUserAudioOutMute(kGuest, 1); }},
      {"OnUserPrivateTalkState", [](auto& w) { w.OnUserPrivateTalkState(kGuest, kGuest, kLocal, 1, 0); }},
      {"OnProprcessUserPrivateTalkState",
       [](auto& w) { w.OnProprcessUserPrivateTalkState(std::make_shared<PrivatetalkInfoObj>()); }},
      {"OnUserRecordState", [](auto& w) { w.OnUserRecordState(kGuest, 2); }},
      {"OnUserSpeakerState", [](auto& w) { w.OnUserSpeakerState(kGuest, 2); }},
      {"OnSetRoomMode", [](auto& w) { w.OnSetRoomMode(1); }},
      {"OnSetRoomLock", [](auto& w) { w.OnSetRoomLock(1); }},
      {"OnVNCControlState", [](auto& w) { w.OnVNCControlState(kGuest, kLocal, 1); }},
      {"OnCameraParamRep", [&](auto& w) { w.OnCameraParamRep(kGuest, kLocal, list); }},
      {"OnKnockUserNotify", [&](auto& w) { w.OnKnockUserNotify(kGuest, text, true); }},
      {"OnSendFileNotify", [&](auto& w) { w.OnSendFileNotify(kGuest, text, text, 10, 1, 2, text); }},
      {"OnTransDataFileStatus", [&](auto& w) { w.OnTransDataFileStatus(kGuest, kLocal, text, 1); }},
      {"OnAVMixParamRep", [&](auto& w) { w.OnAVMixParamRep(object, object); }},
      {"OnSysMsg", [&](auto& w) { w.OnSysMsg(1, text); }},
      {"OnAckQuickRollCall", [&](auto& w) { w.OnAckQuickRollCall(kGuest, kLocal, text); }},
      {"OnRoomEnableSendFile", [](auto& w) { w.OnRoomEnableSendFile(true); }},
      {"OnRoomEnableSaveWB", [](auto& w) { w.OnRoomEnableSaveWB(true); }},
      {"OnRoomReservePresenterVideo", [](auto& w) { w.OnRoomReservePresenterVideo(true); }},
      {"OnRoomEnableVoiceMotivation", [](auto& w) { w.OnRoomEnableVoiceMotivation(true); }},
      {"OnVideoPollPreNotify", [](auto& w) { w.OnVideoPollPreNotify(kGuest, kGuest, 0, 5); }},
      {"OnOSDParamNoitfy", [&](auto& w) { w.OnOSDParamNoitfy(object); }},
      {"OnSilentNotify", [](auto& w) { w.OnSilentNotify(); }},
      {"OnMoveFileRep", [&](auto& w) { w.OnMoveFileRep(text, text, 0); }},
      {"OnCreateGroupRoomMsg", [&](auto& w) { w.OnCreateGroupRoomMsg(list); }},
      {"OnUserEnterGroupRoomRep",
       [](auto& w) { w.OnUserEnterGroupRoomRep(kGuest, std::make_shared<GroupRoomInfoObj>(), 1); }},
      {"OnUserEnterMainRoomRep", [](auto& w) { w.OnUserEnterMainRoomRep(kGuest); }},
      {"OnCloseGroupRoomMsg", [&](auto& w) { w.OnCloseGroupRoomMsg(list); }},
      {"OnAVMPLoginResult", [](auto& w) { w.OnAVMPLoginResult(0); }},
      {"OnMainRoomUserOnline", [&](auto& w) { w.OnMainRoomUserOnline(user); }},
      {"OnMainRoomUserEnter", [&](auto& w) { w.OnMainRoomUserEnter(user); }},
      {"OnMainRoomUserLeave", [](auto& w) { w.OnMainRoomUserLeave(kGuest); }},
      {"OnMainRoomUserAVInfoState", [](auto& w) { w.OnMainRoomUserAVInfoState(kGuest); }},
      {"OnMainRoomUserAudioState", [](auto& w) { w.OnMainRoomUserAudioState(kLocal, 0, 2); }},
      {"OnMainRoomUserDataState", [](auto& w) { w.OnMainRoomUserDataState(kLocal, 2); }},
      {"OnMainRoomUserVideoState", [](auto& w) { w.OnMainRoomUserVideoState(kGuest, 2, 0); }},
      {"OnMainRoomUserAudioOutMute", [](auto& w) { w.OnMainRoomUserAudioOutMute(kGuest, 1); }},
      {"OnMainRoomUserPrivateTalkState", [](auto& w) { w.OnMainRoomUserPrivateTalkState(kGuest, kGuest, kLocal, 1, 0); }},
      {"OnMainRoomUserRight", [](auto& w) { w.OnMainRoomUserRight(kGuest, 3); }},
      {"OnMainRoomUserEnableChat", [](auto& w) { w.OnMainRoomUserEnableChat(kGuest, false); }},
      {"OnMainRoomUserGroupStateMsg", [](auto& w) { w.OnMainRoomUserGroupStateMsg(kGuest, 2); }},
      {"OnMainRoomUserUpdateInfo", [&](auto& w) { w.OnMainRoomUserUpdateInfo(user); }},
      {"OnMainRoomUserKicked", [](auto& w) { w.OnMainRoomUserKicked(kLocal); }},
      {"OnMainRoomCloseRoom", [](auto& w) { w.OnMainRoomCloseRoom(1); }},
      {"OnMainRoomChatMsg", [&](auto& w) { w.OnMainRoomChatMsg(kGuest, 0, 0, text, object); }},
      {"OnMainRoomSysMsg", [&](auto& w) { w.OnMainRoomSysMsg(1, text); }},
      {"OnSetWaterMark", [](auto& w) { w.OnSetWaterMark(true, 5); }},
      {"OnCallInvitationMsg", [&](auto& w) { w.OnCallInvitationMsg(object); }},
      {"OnHangupMsg", [&](auto& w) { w.OnHangupMsg(object); }},
      {"OnStateMsg", [&](auto& w) { w.OnStateMsg(object); }},
      {"OnCallListMsg", [&](auto& w) { w.OnCallListMsg(list); }},
      {"OnRoomEnableMultiDataSharer", [](auto& w) { w.OnRoomEnableMultiDataSharer(true); }},
      {"GetMaxVideoWidth",
       [](auto& w) {
         // The sizes are asked for with real variables to write to; the answer is not compared,
         // only that the question has no effect elsewhere.
         uint64_t width = 0, height = 0;
         w.GetMaxVideoWidth(&width, &height);
       }},
      // Events whose handling calls no panel (the ends, roles, states and the rest have
      // their own suites).
      {"OnSessionReconnecting", [](auto& w) { w.OnSessionReconnecting(1); }},
      {"OnReqChairRightRet", [](auto& w) { w.OnReqChairRightRet(kLocal, 0); }},
      {"OnRolePermissionNotify", [&](auto& w) { w.OnRolePermissionNotify(text, text, true); }},
      {"OnUserPermissionNotify", [&](auto& w) { w.OnUserPermissionNotify(kLocal, text, 1); }},
      {"OnUserSharerState", [](auto& w) { w.OnUserSharerState(kLocal, 1); }},
      {"OnUserManagerState", [](auto& w) { w.OnUserManagerState(kLocal, 1); }},
      {"OnOperateRights", [](auto& w) { w.OnOperateRights(0, std::make_shared<OperateRightsDataObj>()); }},
      {"OnStartQuickRollCall", [&](auto& w) { w.OnStartQuickRollCall(kGuest, text, 30); }},
      {"OnStopQuickRollCall", [&](auto& w) { w.OnStopQuickRollCall(kGuest, text); }},
      {"OnSetRoomRecord", [](auto& w) { w.OnSetRoomRecord(1); }},
      {"OnServerRecordNotify", [](auto& w) { w.OnServerRecordNotify(kGuest, 1, 1, 100); }},
      {"OnServerRecordErrorNotify", [](auto& w) { w.OnServerRecordErrorNotify(3); }},
      {"OnMeetingCharNotify", [&](auto& w) { w.OnMeetingCharNotify(1, 1, text, 10, nullptr, 12); }},
      {"OnMeetingCharClose", [](auto& w) { w.OnMeetingCharClose(); }},
      {"OnSetAudioParamByRemote",
       [](auto& w) { EXPECT_EQ(w.OnSetAudioParamByRemote(std::make_shared<AudioParamObj>()), RemoteParamAnswer::kRefuse); }},
      {"OnSetVideoParamByRemote",
       [](auto& w) { EXPECT_EQ(w.OnSetVideoParamByRemote(std::make_shared<VideoParamObj>()), RemoteParamAnswer::kRefuse); }},
  };
  // A value other than 0 is set so that an event which cleared the code would be noticed.
  ctrl->setInviteCode(42);
  auto before = std::make_shared<RoomWndStateObj>();
  // The comparison at the end of each round needs an independent copy; a second pointer to the
  // window's own state would agree with every change. The state is not reset between events, so
  // one that changes it makes all later rounds fail too, and the first failing name is the one to
  // look at.
  before->copy(*ctrl->MainframeWndState);
  for (const auto& [name, event] : ignored) {
    SCOPED_TRACE(name);
    services.log.clear();
    event(*ctrl);
    EXPECT_EQ(Routed(), std::vector<std::string>{}) << Lines(Routed());
    EXPECT_EQ(room->Calls(), std::vector<std::string>{});
    EXPECT_FALSE(ctrl->isShareDesktop);
    EXPECT_FALSE(ctrl->isShareMedia);
    EXPECT_FALSE(ctrl->remoteVncHostUserInfo);
    EXPECT_EQ(ctrl->inviteCode(), 42);
    EXPECT_TRUE(ctrl->MainframeWndState->isEqualTo(*before));
  }
}

// A terminal that shares its screen through the window: on entering it switches the
// layout to the standard one without videos, unless a presenter holds the data right or
// the room's layouts are off; on leaving it is let go before any panel hears of it.
TEST_F(RoomEvents, ATerminalEnteringSwitchesTheLayoutUnlessTheDataRightIsHeld) {
  struct Row {
    const char* name;
    bool dataRightHeld;
    bool layoutsEnabled;
    bool switches;
  } const rows[] = {
      {"nobody presents", false, true, true},
      {"a presenter holds the data right", true, true, false},
      {"layouts off", false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The presenter's data state belongs to the participants, so each row needs a room of its own,
    // built before the window enters it.
    UseRoom({{kLocal, "me", "attendee", 2, 0, 1, {}},
             {kGuest, "guest", "attendee", 2, uint8_t(row.dataRightHeld ? 2 : 0), 1, {}},
             {kTerminal, "terminal", "attendee", 1, 0, 16, {}}});
    auto ctrl = Enter();
    ctrl->isEnableWndLayout = row.layoutsEnabled;
    auto split = std::make_shared<RoomWndStateObj>();
    // Mode 3 with 4 videos differs from both results of a switch, mode 1 and 0 videos, so the
    // checks can tell a switch from a window that stayed as it was.
    split->layoutMode = 3;
    split->splitArea->userData = 4;
    ctrl->meetingRoomWndStateChanged(split);
    // Setting the split state can leave layout lines itself; they are dropped so that the count
    // below sees only the terminal's entry.
    services.log.clear();

    ASSERT_TRUE(room->Play({"OnUserEnter(4004)"}));
    const auto routed = Routed();
    if (row.switches) {
      EXPECT_EQ(ctrl->MainframeWndState->layoutMode, 1);
      EXPECT_EQ(ctrl->MainframeWndState->splitArea->userData, 0);
      ASSERT_TRUE(ctrl->remoteVncHostUserInfo);
      EXPECT_EQ(ctrl->remoteVncHostUserInfo->dwUserID, kTerminal);
      // The layout is set exactly once. The row where nobody presents goes from mode 3 to mode 1,
      // and the terminal is remembered so that its leave can be recognised.
      EXPECT_EQ(std::count(routed.begin(), routed.end(), "LayoutSet.setWndState(mode 1 screen 0)"), 1) << Lines(routed);
    } else {
      EXPECT_EQ(ctrl->MainframeWndState->layoutMode, 3);
      EXPECT_EQ(ctrl->MainframeWndState->splitArea->userData, 4);
      EXPECT_FALSE(ctrl->remoteVncHostUserInfo);
      EXPECT_EQ(std::count_if(routed.begin(), routed.end(), [](const std::string& l) { return l.rfind("LayoutSet.", 0) == 0; }), 0)
          << Lines(routed);
    }

    ASSERT_TRUE(room->Play({"OnUserLeave(4004)"}));
    // Tells something only in the switching row, where a terminal had been held; in the other rows
    // none was held to begin with.
    EXPECT_EQ(panels.videoArea->hostAtLeave, "none") << "the panels heard of the leave while the terminal was held";
    EXPECT_FALSE(ctrl->remoteVncHostUserInfo);
    // The loop's next room must not be built under a window that still works on this one, so the
    // window goes here and not only in TearDown.
    KQWndMainFrameCtrl::destroyMainFrame();
  }
}

// The window's own video area: a participant with one camera broadcast and another only
// asked for gets one tile.
TEST_F(RoomEvents, OnlyTheBroadcastCameraOfAnEnteringParticipantGetsATile) {
  FixedMetrics metrics;
  // Has to come before Enter: the window asks for its video area while it is built, and with no
  // maker it gets its own.
  MeetingPanelFactory::setVideoAreaMaker(nullptr);
  auto ctrl = Enter();
  auto area = OwnVideoArea(*ctrl);
  ASSERT_TRUE(area);

  ASSERT_TRUE(room->Play({"OnUserEnter(4002)"}));
  std::vector<uint64_t> tiles;
  // Tiles exist before a participant uses them, so they are picked out by the guest's id and
  // reduced to their camera numbers.
  for (const auto& tile : area->viewContainer_VideoItems)
    if (tile->userID == kGuest) tiles.push_back(uint64_t(tile->mediaID));
  EXPECT_EQ(tiles, (std::vector<uint64_t>{0, 3})) << "cameras 0 and 3 are broadcast, 1 is only asked for";
}

TEST_F(RoomEvents, OwnAudioRequestRefreshesTheRowOnlyAndBroadcastChecksTheMicrophoneFirst) {
  Enter();
  // The own rights' refresh runs for the local user's audio state too.
  ASSERT_TRUE(room->Play({"OnUserAudioState(4001,0,1)"}));
  // State 1 is only a request: no microphone check and no chat line. With state 2 below, the check
  // stands first in the list and the chat panel is told as well.
  EXPECT_EQ(Routed(), (std::vector<std::string>{"StatusBar.OnUserUpdateInfo(4001)", "DataArea.autoCloseAllSelfShareItem(NO)", "DataArea.UpdateWBBtnPage(NO)", 
                                                "MeetingUser.OnUserUpdateByUserID(4001)"}));
  services.log.clear();
  ASSERT_TRUE(room->Play({"OnUserAudioState(4001,0,2)"}));
  EXPECT_EQ(Routed(), (std::vector<std::string>{"MediaAuthorization.audioAuthorizationCheck()",
                                                "StatusBar.OnUserUpdateInfo(4001)", "DataArea.autoCloseAllSelfShareItem(NO)", "DataArea.UpdateWBBtnPage(NO)", 
                                                "Chat.OnUserAudioState(4001,2)",
                                                "MeetingUser.OnUserUpdateByUserID(4001)"}));
  services.log.clear();
  ASSERT_TRUE(room->Play({"OnUserAudioState(4002,0,2)"}));
  EXPECT_EQ(Routed(), std::vector<std::string>{"MeetingUser.OnUserUpdateByUserID(4002)"})
      << "another's microphone is not this computer's";
}

// With a camera that refuses the user, only the local user's own broadcast asks for the
// camera (the sheet on the window); the row follows each change.
TEST_F(RoomEvents, OwnCameraBroadcastRunsTheCameraCheck) {
  Enter();
  cameras.Add({"cam-1", "Camera", ""}, {});
  // Access is refused after entering, so the sheet can come only from the events played below.
  cameras.SetAccessDenied(true);
  struct Row {
    const char* line;
    bool asks;
  } const rows[] = {
      {"OnUserVideoState(4002,2,3)", false},
      {"OnUserVideoState(4001,0,5)", false},
      {"OnUserVideoState(4001,2,5)", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    services.log.clear();
    ASSERT_TRUE(room->Play({row.line}));
    auto sheet = KQMediaAuthorizationManager::shownSheet(KQMediaAuthorizationManager::SheetKind::kVideo);
    EXPECT_EQ(sheet != nullptr, row.asks);
    // The sheet is closed within the row; left open it would be found again by the next row's
    // query. Only state 2 on the local user's own camera brings it up: state 0 on camera 5 does
    // not, nor does the guest's broadcast.
    if (sheet) sheet->endSheet(NSAlert::kModalResponseStop);
    const auto routed = Routed();
    // The member's row is refreshed exactly once in each case, also when the refused camera has
    // brought up the sheet.
    EXPECT_EQ(std::count_if(routed.begin(), routed.end(),
                            [](const std::string& l) { return l.rfind("MeetingUser.OnUserUpdateByUserID(", 0) == 0; }),
              1)
        << Lines(routed);
  }
}

// The core's user manager, except that its data-user query answers a record of id 0.
class DataUserOfIdZero final : public CUserManager {
 public:
  // Copies the room's user manager, so lookups by id go on answering as before and only the query
  // for the data user differs.
  explicit DataUserOfIdZero(const CUserManager& from) : CUserManager(from) {}
  bool GetDataUser(RoomUserInfo* out) override {
    *out = RoomUserInfo{};
    return true;
  }
};

TEST_F(RoomEvents, DataRightNoticeIsYesForTheLocalUserOrADataUserOfIdZero) {
  Enter();
  RightChangeNotices notices;
  // The three events give one notice each: the local user with state 2 gives YES, the guest with
  // state 2 gives NO, and the local user with state 1 gives NO, so the id alone is not enough.
  ASSERT_TRUE(room->Play({"OnUserDataState(4001,2)", "OnUserDataState(4002,2)", "OnUserDataState(4001,1)"}));
  EXPECT_EQ(notices.seen, (std::vector<std::string>{"YES", "NO", "NO"}));

  notices.seen.clear();
  DataUserOfIdZero users(room->container().m_userMgr);
  auto* shared = ConfDataContainerAdaptor::getInstance();
  auto roomUsers = shared->userMgr;
  // The same guest event that gave NO above now gives YES, the only difference being the manager
  // that is asked. The adaptor works on a local object, so the previous one must be back in the
  // container before this test ends.
  shared->userMgr = UserMgrAdaptor::initWithUserMgr(&users);
  // EXPECT, not ASSERT: the room's table is put back even when the line fails.
  EXPECT_TRUE(room->Play({"OnUserDataState(4002,2)"}));
  shared->userMgr = roomUsers;
  EXPECT_EQ(notices.seen, std::vector<std::string>{"YES"});
}

TEST_F(RoomEvents, InFullScreenChatMessagesCountUnlessThePopOutIsShown) {
  auto ctrl = Enter();
  auto item = ctrl->toolbarItem_Chat.lock();
  ASSERT_TRUE(item);
  auto* notify = room->Notify();
  ASSERT_TRUE(notify);
  // Uses the core's own message structure and the room's notify instead of calling the window, so
  // the conversion of the message is part of what is tested.
  auto say = [notify](const char* text) {
    ChatMsgInfo chat;
    chat.dwSrcUserID = kGuest;
    chat.strText = text;
    notify->OnChatMsg(&chat, nullptr);
  };

  say("windowed");
  EXPECT_EQ(item->int_Notice(), 0) << "outside full screen the chat column shows it";
  auto window = ctrl->KQWindowController::window();
  // Setting the style bit is enough to make the window count as full screen here; no transition
  // has to run.
  window->setStyleMask(window->styleMask() | NSWindowStyleMaskFullScreen);
  say("one");
  say("two");
  // The flag is cleared between the second and the third message, so that the redraw seen below
  // can come only from the third.
  item->setNeedsDisplay(false);
  say("three");
  // The message sent while windowed did not count, so "one", "two" and "three" give 3. Once the
  // pop-out is shown, the next message sets the count back to 0 instead of raising it to 4.
  EXPECT_EQ(item->int_Notice(), 3);
  EXPECT_TRUE(item->needsDisplay());
  ctrl->wnd_ChatPopWindow->makeKeyAndOrderFront();
  say("seen");
  EXPECT_EQ(item->int_Notice(), 0);
  EXPECT_EQ(Routed(), (std::vector<std::string>{"Chat.OnChatMsg(windowed)", "Chat.OnChatMsg(one)", "Chat.OnChatMsg(two)",
                                                "Chat.OnChatMsg(three)", "Chat.OnChatMsg(seen)"}))
      << "the chat panel gets every message";
  ctrl->wnd_ChatPopWindow->orderOut();
}

TEST_F(RoomEvents, ARenameThatFailedStillReachesTheDocumentsList) {
  Enter();
  auto* notify = room->Notify();
  ASSERT_TRUE(notify);
  // The reply carries a binary GUID and the list receives text. The expected line shows the form:
  // lower case, no braces, the first three groups whole and the last eight bytes one by one, so
  // "B31D" becomes "b3,1d".
  std::wstring guidText = L"{6B29FC40-CA47-1067-B31D-00DD010662DA}";
  RoomFileRenameRep reply;
  ASSERT_EQ(WBASELIB::WideStringToGuid(guidText.data(), &reply.guid), S_OK);
  reply.name = L"minutes.pdf";
  reply.result = 5;
  notify->OnRenameRep(&reply);
  EXPECT_EQ(Routed(), std::vector<std::string>{"Documents.renameRep(6b29fc40,ca47,1067,b3,1d,00,dd,01,06,62,da,minutes.pdf)"})
      << "the failing result code is not passed on";
}

// Once the meeting is left the panels are torn down; what the room still reports
// (the core's last events before the exit) reaches none of them: no tile starts for a
// meeting that is over, and no row or count changes.
TEST_F(RoomEvents, EventsAfterLeavingReachNoPanel) {
  FixedMetrics metrics;
  MeetingPanelFactory::setVideoAreaMaker(nullptr);
  auto ctrl = Enter();
  // The area is taken before leaving, because the window lets its panels go in cleanUpData;
  // through this pointer the tiles can still be inspected afterwards.
  auto area = OwnVideoArea(*ctrl);
  ASSERT_TRUE(area);
  RightChangeNotices notices;

  ctrl->cleanUpData();
  // Tearing down may itself call panels, which is allowed; only what arrives afterwards has to
  // stay silent.
  services.log.clear();
  ASSERT_TRUE(room->Play({"OnUserEnter(4002)", "OnUserVideoState(4002,2,3)", "OnUserDataState(4001,2)",
                          "OnUserAudioState(4001,0,2)", "OnUserLeave(4003)", "OnRoomEnableP2PChat(1)"}));
  // A tile without a participant has user id 0. The events include an entry and a broadcast
  // camera, which during a meeting would each fill one.
  for (const auto& tile : area->viewContainer_VideoItems) EXPECT_EQ(tile->userID, 0) << "a tile started after leaving";
  EXPECT_EQ(Routed(), std::vector<std::string>{}) << Lines(Routed());
  EXPECT_EQ(notices.seen, std::vector<std::string>{});
}

// The room's user events through the window into its own member panel, with the user
// manager changed first as the core changes it: the rows and counts follow.
TEST_F(RoomEvents, UserEventsChangeTheRealMemberPanelsListsAndCounts) {
  // The rows' names are measured: fixed metrics keep fontconfig's process-wide caches
  // out of the leak check.
  FixedMetrics metrics;
  MeetingPanelFactory::setMeetingUserMaker(nullptr);
  NSRunLoop::advance(10000);  // no rebuild request of an earlier test within the throttle
  auto ctrl = Enter();
  auto panel = std::dynamic_pointer_cast<KQViewMeetingUserCtrl>(ctrl->viewCtrl_MeetingUser);
  ASSERT_TRUE(panel);
  // The core's own manager, not the adaptor over it: each step changes the record here first and
  // then reports the event, because the panel reads the manager when it rebuilds its lists.
  auto& users = room->container().m_userMgr;
  // The item is held weakly; one that no longer exists reads "(none)", which matches none of the
  // expected numbers.
  auto count = [](const std::weak_ptr<KQSwitchButtonItem>& item) {
    auto shown = item.lock();
    return shown ? shown->text() : "(none)";
  };
  using Ids = std::vector<uint64_t>;
  // The three lists are what the panel should show after the step: all participants, those
  // speaking and those with a request open. The steps build on each other, so their order cannot
  // be changed freely.
  struct Step {
    const char* name;
    std::function<void(RoomUserInfo&)> change;  // of the guest's record, before the event
    std::string event;
    Ids all, active, requesting;
  } const steps[] = {
      {"enters asking to speak",
       [](RoomUserInfo& u) {
         // The fixture has already asked for camera 1 on the guest's behalf. That request is taken
         // back here; it would otherwise keep the guest among the requesting once speech has been
         // granted.
         u.audioChannel.bHasAudio = 1, u.audioChannel.bState = 1;
         u.vclMgr.SetChannelState(1, 0);
       },
       "OnUserEnter(4002)", {kLocal, kGuest, kListener}, {}, {kGuest}},
      {"speech granted", [](RoomUserInfo& u) { u.audioChannel.bState = 2; }, "OnUserAudioState(4002,0,2)",
       {kLocal, kGuest, kListener}, {kGuest}, {}},
      {"stops speaking", [](RoomUserInfo& u) { u.audioChannel.bState = 0; }, "OnUserAudioState(4002,0,0)",
       {kLocal, kGuest, kListener}, {}, {}},
      {"asks for camera 1", [](RoomUserInfo& u) { u.vclMgr.SetChannelState(1, 1); }, "OnUserVideoState(4002,1,1)",
       {kLocal, kGuest, kListener}, {}, {kGuest}},
      {"camera 1 broadcast", [](RoomUserInfo& u) { u.vclMgr.SetChannelState(1, 2); }, "OnUserVideoState(4002,2,1)",
       {kLocal, kGuest, kListener}, {}, {}},
      {"presenter request", [](RoomUserInfo& u) { u.bDataState = 1; }, "OnUserDataState(4002,1)",
       {kLocal, kGuest, kListener}, {}, {kGuest}},
      {"leaves", [&](RoomUserInfo&) { users.ModifyUserOffline(kGuest); }, "OnUserLeave(4002)", {kLocal, kListener},
       {}, {}},
  };
  for (const Step& step : steps) {
    // Looked up anew for each step. The guest must still be present at the start of the last step,
    // which itself takes the guest offline.
    RoomUserInfo* guest = users.GetUser(kGuest);
    ASSERT_TRUE(guest) << step.name;
    step.change(*guest);
    ASSERT_TRUE(room->Play({step.event})) << step.name;
    // The panel limits how often it rebuilds its lists. Moving the virtual clock on by that
    // interval lets the waiting rebuild run, and keeps the next step's request from falling into
    // the same interval.
    NSRunLoop::advance(KQViewMeetingUserCtrl::kThrottleMs);
    EXPECT_EQ(panel->tableData_AllUser(), step.all) << step.name;
    EXPECT_EQ(panel->tableData_ActiveUser(), step.active) << step.name;
    // Audio and camera requests, and the wish to present, all lead into this list. The speaking
    // list follows the audio alone: cameras 0 and 3 are broadcast throughout and do not put the
    // guest into it.
    EXPECT_EQ(panel->tableData_ReqUser(), step.requesting) << step.name;
    EXPECT_EQ(panel->participantsCount(), int32_t(step.all.size())) << step.name;
    EXPECT_EQ(count(panel->switch_item_AllUser), std::to_string(step.all.size())) << step.name;
    EXPECT_EQ(count(panel->switch_item_ActiveUser), std::to_string(step.active.size())) << step.name;
    EXPECT_EQ(count(panel->switch_item_RequestUser), std::to_string(step.requesting.size())) << step.name;
  }
}

// Only digits count. Signs, spaces, a decimal point, full-width digits and an empty text all give
// 0, while leading zeros are accepted, so "00042" gives 42. The largest 64-bit value is still
// stored; one more gives 0 and does not wrap or stop at the limit.
TEST_F(RoomEvents, TheInvitationCodeIsStoredOnlyWhenTheTextIsAWholeNumberThatFits) {
  struct Row {
    const char* text;
    int64_t code;
  } const rows[] = {
      {"0", 0},
      {"123456", 123456},
      {"00042", 42},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", 0},
      {"99999999999999999999999", 0},
      {"", 0},
      {"abc", 0},
      {"12ab", 0},
      {"-12", 0},
      {"+12", 0},
      {" 12", 0},
      {"12 ", 0},
      {"1.5", 0},
      {"１２", 0},
  };
  auto ctrl = Enter();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // Set to 77 before each text, so a 0 afterwards shows that the code was overwritten and not
    // just left as it was.
    ctrl->setInviteCode(77);
    ASSERT_TRUE(room->Play({std::string("OnInvitationCodeReq(") + row.text + ")"}));
    EXPECT_EQ(ctrl->inviteCode(), row.code);
  }
}

}  // namespace room_events_test

namespace room_events_test {

// The member panel in the meeting window itself: an entry chosen from a row's menu goes
// along the window's responder chain to the panel and out to the room.
TEST_F(RoomEvents, AMemberMenuEntryChosenInTheWindowReachesThePanelAndTheRoom) {
  FixedMetrics metrics;
  MeetingPanelFactory::setMeetingUserMaker(nullptr);
  // Moves the clock past the interval in which the panel would hold back a rebuild because of an
  // earlier test.
  NSRunLoop::advance(10000);
  // This room gives the role "KickUser" and "ViewParticipant", which UseRoom's fixed role does not
  // have, so it is built here; the old room is released first.
  room.reset();
  room = std::make_unique<ScriptedMeetingRoom>(
      std::vector<ScriptedParticipant>{{kLocal, "me", "attendee", 2, 0, 1, {5}},
                                       {kGuest, "guest", "attendee", 2, 0, 1, {0}}},
      testsupport::ScriptedRoles{{"attendee", {"Audio", "Video", "Chat", "KickUser", "ViewParticipant"}}});
  auto ctrl = Enter();
  auto panel = std::dynamic_pointer_cast<KQViewMeetingUserCtrl>(ctrl->viewCtrl_MeetingUser);
  ASSERT_TRUE(panel);
  ASSERT_TRUE(room->Play({"OnUserEnter(4002)"}));
  // Gives the panel's delayed rebuild time to run, so the guest's row exists before it is looked
  // for.
  NSRunLoop::advance(1000);
  platform::ProcessMainLoop().RunUntilIdle();
  const auto& all = panel->tableData_AllUser();
  const auto at = std::find(all.begin(), all.end(), uint64_t(kGuest));
  ASSERT_NE(at, all.end());
  // The row number is taken from the panel's own list, since the order of the participants in the
  // table is the panel's affair.
  const long row = long(at - all.begin());
  ASSERT_TRUE(panel->table_AllUser->viewAtColumn(0, row, true));
  // The entry's action travels along the window's responder chain, so the test means something
  // only if the panel's view really sits in this window.
  ASSERT_EQ(panel->view()->window(), ctrl->window()) << "the panel shows in the meeting window";
  room->ClearCalls();
  bool shown = false;
  // Posted before the menu is opened: the step runs from the loop while the menu is showing, which
  // is when shownContextMenu() can find it. The item is chosen by its tag, so neither its position
  // nor its text matters.
  NSRunLoop::post([&] {
    auto menu = NSMenu::shownContextMenu();
    shown = menu == panel->menu_More;
    if (menu) menu->chooseItemAtIndex(menu->indexOfItemWithTag(KQViewMeetingUserCtrl::kTagKick));
  });
  panel->menuWhenRClickedInRow(*panel->table_AllUser, row);
  platform::ProcessMainLoop().RunUntilIdle();
  // The flag is set inside the posted step, so this also fails when no menu came up or another one
  // was showing.
  EXPECT_TRUE(shown);
  std::vector<std::string> kicks;
  for (const std::string& call : room->Calls())
    if (call.rfind("Room.KickUser", 0) == 0) kicks.push_back(call);
  // The local user's id comes first and the removed participant's second. Other calls the room may
  // have received are left out of the comparison, but a second removal would fail it.
  EXPECT_EQ(kicks, (std::vector<std::string>{"Room.KickUser(4001,4002)"}));
}

}  // namespace room_events_test
