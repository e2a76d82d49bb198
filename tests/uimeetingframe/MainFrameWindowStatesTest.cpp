// The meeting window's window states over the scripted room, headless: a received state
// through its steps, the deferral of applying, the transition queue, broadcasting, the
// state answered to a request, full screen with the zoom button and Escape, the four
// presentations of a full area, the layout menu and the left-right container's frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/TextSystem.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/TempDir.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiFakes.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/adaptors/VideoChannelMgrAdaptor.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/meeting/KQViewMeetingLayoutForLRCtrl.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/meeting/VideoAreaPanel.h"

namespace window_states_test {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;
using testsupport::ServiceLog;

// The expected strings below spell these numbers out, such as video 6/4003/1/5 or
// TellWndState(4001,4003,...), so a changed id has to be changed there too. kLocal is the
// participant the fixture's room lists first, as "me".
constexpr uint32_t kLocal = 4001, kGuest = 4002, kThird = 4003;

// Gives the ids in the order the set holds them: {1, 2} becomes "{1,2}" and an empty set "{}".
std::string Ids(const FullAreaObj& area) {
  std::string text = "{";
  for (size_t i = 0; i < area.idSet->count(); ++i) {
    auto id = std::dynamic_pointer_cast<NSNumber>(area.idSet->objectAtIndex(i));
    // An element that is not a number is shown as -1, so a wrong type turns up in the compared
    // text instead of crashing the test.
    text += (i ? "," : "") + std::to_string(id ? id->intValue() : -1);
  }
  return text + "}";
}

// "mode M split S full {ids} style N video type/user/media/poll".
std::string Describe(const std::shared_ptr<RoomWndStateObj>& s) {
  // A fresh state's block already has type 6, which State() leaves alone, so "video 6/0/0/0" means
  // untouched and "video 0/0/0/0" means cleared. The two are different results in the tests.
  if (!s) return "nil";
  const auto& v = *s->fullDataBlock;
  return "mode " + std::to_string(s->layoutMode) + " split " + std::to_string(s->splitArea->userData) + " full " +
         Ids(*s->fullArea) + " style " + std::to_string(s->fullArea->style) + " video " + std::to_string(v.dataType) +
         "/" + std::to_string(v.dataID) + "/" + std::to_string(v.userData) + "/" + std::to_string(v.pollStateID);
}

// Fractions are cut off, not rounded: a height of 300.5 reads as 300. Two frames that differ by
// less than a point can therefore compare equal.
std::string Frame(NSRect r) {
  return "(" + std::to_string(int(r.origin.x)) + ", " + std::to_string(int(r.origin.y)) + ", " +
         std::to_string(int(r.size.width)) + ", " + std::to_string(int(r.size.height)) + ")";
}

// Sets the mode, the split and the full area's ids, and leaves the style and the full block at the
// object's own defaults. Tests that need those fields set them afterwards.
std::shared_ptr<RoomWndStateObj> State(int32_t mode, int32_t split, std::vector<int> full = {}) {
  auto state = std::make_shared<RoomWndStateObj>();
  state->layoutMode = mode;
  state->splitArea->userData = split;
  for (int id : full) state->fullArea->idSet->addObject(NSNumber::numberWithInteger(id));
  return state;
}

// A client configuration of the test's own while it lives.
class OwnClientConfig final {
 public:
  // Remembers the adaptor in force before replacing it. In the WindowStates fixture that is null,
  // because SetUp has already cleared it; the fixture itself puts the process's adaptor back
  // later.
  OwnClientConfig() : m_saved(ConfDataContainerAdaptor::getInstance()->config) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadConfigXml reads it.
    std::ofstream(m_dir / "config.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n</root>\n";
    m_config.SetConfigPath((m_dir / "config.xml").c_str(), m_dir.path().c_str());
    m_config.LoadConfigXml();
    m_adaptor = std::make_shared<ConfConfigAdaptor>(&m_config);
    ConfDataContainerAdaptor::getInstance()->config = m_adaptor;
  }
  // Runs before the members are destroyed, so the shared container stops naming m_adaptor while
  // the configuration behind it still exists.
  ~OwnClientConfig() { ConfDataContainerAdaptor::getInstance()->config = m_saved; }
  OwnClientConfig(const OwnClientConfig&) = delete;
  OwnClientConfig& operator=(const OwnClientConfig&) = delete;
  // Reads the whole configuration, changes three settings and writes it back, so the others keep
  // their values. Call it before Enter() so that the window finds the settings when it is built. A
  // failed ASSERT here leaves this helper only; the calling test goes on.
  void Set(bool video, int mode, int active) {
    ClientConfigObj config;
    m_adaptor->ReadClientConfig(&config);
    config.config->bEnableVideo = video;
    config.nInitWndMode = mode;
    config.nInitWndDataActive = active;
    ASSERT_TRUE(m_adaptor->WriteClientConfig(&config));
  }

 private:
  std::shared_ptr<ConfConfigAdaptor> m_saved;
  testsupport::TempDir m_dir;
  CConfConfig m_config;
  // Declared after m_config, whose address it holds, so it is destroyed first.
  std::shared_ptr<ConfConfigAdaptor> m_adaptor;
};

// A panel that logs the window states it takes, with a view of its own.
template <class Interface>
class StatePanel : public Interface {
 public:
  // The log is borrowed, not owned: it has to outlive the panel. In the fixture it belongs to
  // services.
  StatePanel(std::string name, ServiceLog* log) : m_name(std::move(name)), m_log(log) {}
  std::shared_ptr<NSView> view() override { return m_view; }
  // Writes the state as text at the moment of the call, so later changes to the object do not
  // alter the log line. StateVideoArea also keeps the object itself.
  void setWndState(const std::shared_ptr<RoomWndStateObj>& state) override {
    m_log->push_back(m_name + ".setWndState(" + Describe(state) + ")");
  }

 protected:
  std::string m_name;
  ServiceLog* m_log;
  // A real view and not null, because the window places it in its tree and the tests check its
  // superview and frame.
  std::shared_ptr<NSView> m_view = NSView::make(NSMakeRect(0, 0, 200, 150));
};

class StateChat final : public StatePanel<IChatPanel> {
 public:
  using StatePanel::StatePanel;
  bool haveUnreadMessages() const override { return unread; }
  void setHaveUnreadMessages(bool value) override { unread = value; }
  // Set by a test to decide whether the chat's badge may be cleared when the chat returns from its
  // pop-out.
  bool unread = false;
};

// The video area as the window asks it: its answers are the test's.
class StateVideoArea final : public StatePanel<IVideoAreaPanel> {
 public:
  // The widget starts inside the panel's view but is a view of its own, as the window moves it out
  // alone: into the content view for a full video area, into the strip for the train layout. Its
  // initialiser has run before this body, so it is not null here.
  StateVideoArea(std::string name, ServiceLog* log) : StatePanel(std::move(name), log) { m_view->addSubview(widget); }
  void setSplit(int32_t split) override { m_log->push_back("VideoArea.setSplit(" + std::to_string(split) + ")"); }
  void setWndState(const std::shared_ptr<RoomWndStateObj>& state) override {
    StatePanel::setWndState(state);
    // Keeps the pointer, not a copy. Applied() describes the object when it is asked, so a state
    // changed after it was applied reads with its new values.
    applied.push_back(state);
  }
  void setVideoPositionList(const std::shared_ptr<NSArray>& list) override {
    // A null list is logged as 0, the same as an empty one.
    m_log->push_back("VideoArea.setVideoPositionList(" + std::to_string(list ? list->count() : 0) + ")");
  }
  void setIsfullScreen(bool full) override {
    m_log->push_back(std::string("VideoArea.setIsfullScreen(") + (full ? "YES" : "NO") + ")");
  }
  int64_t maxVideoSplitCount() const override { return maxSplit; }
  std::shared_ptr<NSView> videoWidgetArea() override { return widget; }
  // Skips tiles that carry a poll, even if user and media match. With the tiles {4002,0,0},
  // {0,0,0}, {4003,1,5}, a search for 4003/1 finds nothing, while searchItemPollStateID(5) gives
  // index 2.
  int64_t searchItem(uint64_t userId, uint64_t mediaId) const override {
    for (size_t i = 0; i < tiles.size(); ++i)
      if (tiles[i].userID == userId && tiles[i].mediaID == mediaId && tiles[i].pollStateID == 0) return int64_t(i);
    return kNotFound;
  }
  int64_t searchItemPollStateID(uint64_t poll) const override {
    for (size_t i = 0; i < tiles.size(); ++i)
      if (tiles[i].pollStateID == poll) return int64_t(i);
    return kNotFound;
  }
  // An index outside the tiles throws instead of reading past them, so callers have to test for
  // kNotFound first.
  TileVideo tileAt(int64_t at) const override { return tiles.at(size_t(at)); }

  // The largest split the area claims to show. Tests lower it after Enter(), since the area does
  // not exist before.
  int64_t maxSplit = 64;
  std::vector<TileVideo> tiles;
  std::vector<std::shared_ptr<RoomWndStateObj>> applied;
  std::shared_ptr<NSView> widget = NSView::make(NSMakeRect(0, 0, 200, 118));
};

// Installs the makers for as long as it lives. The makers run when the window builds its panels,
// so a StatePanels must exist before Enter(). Each window gets new panels, and chat and videoArea
// point at the newest ones.
class StatePanels {
 public:
  explicit StatePanels(ServiceLog* log) {
    MeetingPanelFactory::setMeetingUserMaker([log] { return std::make_shared<StatePanel<IMeetingUserPanel>>("MeetingUser", log); });
    MeetingPanelFactory::setChatMaker([this, log] {
      chat = std::make_shared<StateChat>("Chat", log);
      return chat;
    });
    MeetingPanelFactory::setVideoAreaMaker([this, log] {
      videoArea = std::make_shared<StateVideoArea>("VideoArea", log);
      return videoArea;
    });
    MeetingPanelFactory::setStatusBarMaker([log] { return std::make_shared<StatePanel<IStatusBarPanel>>("StatusBar", log); });
  }
  // Two makers capture this and all of them capture the log pointer, so none may stay installed
  // once this object is gone.
  ~StatePanels() {
    MeetingPanelFactory::setMeetingUserMaker(nullptr);
    MeetingPanelFactory::setChatMaker(nullptr);
    MeetingPanelFactory::setVideoAreaMaker(nullptr);
    MeetingPanelFactory::setStatusBarMaker(nullptr);
  }
  std::shared_ptr<StateChat> chat;
  std::shared_ptr<StateVideoArea> videoArea;
};

// Who may see others' screen and media shares: the attendee role has both unless a test
// takes them away.
const testsupport::ScriptedRoles kSharesSeen{{"attendee", {"Audio", "Video", "Chat", "Appshare", "Mediashare"}}};

// Holds a scripted room and a window with logging panels. A test calls Enter(), acts on the
// window, calls Turn() to let deferred work run, and then reads the log, the applied states or the
// room's calls. Tests that loop over rows destroy the window at the end of each round, since the
// controller is a single shared instance.
class WindowStates : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }

  void SetUp() override {
    TextSystem::useFixedMetrics();
    NSUserDefaults::resetStandardUserDefaults();
    platform::camera::SetCameraBackend(&cameras);
    // The size a full-screen window takes here; TheWindowsAreasFollowTheFullScreenSize expects
    // this width of 1600.
    NSScreen::setHeadlessSize({1600, 1000});
    // Without a client configuration the window keeps its first state.
    ConfDataContainerAdaptor::getInstance()->config = nullptr;
  }

  void TearDown() override {
    // The manager is shared by the whole process, so a right left on would make the next test's
    // window send its states.
    RolePermissionManager::shared().isCanAutoLayout = false;
    KQWndMainFrameCtrl::destroyMainFrame();
    // Work still queued by the destroyed window runs here, while the test's camera backend and
    // screen size are in force. The lines that undo those have to stay below.
    platform::ProcessMainLoop().RunUntilIdle();
    ConfDataContainerAdaptor::getInstance()->config = m_config;
    // The backend is a member of the fixture, so the global pointer has to be dropped before the
    // fixture is destroyed.
    platform::camera::SetCameraBackend(nullptr);
    NSScreen::setHeadlessSize({0, 0});
    NSUserDefaults::resetStandardUserDefaults();
  }

  // Brings up a new window in the meeting and returns it in a known condition: start-up work done,
  // logs empty, frame 1280 by 800. Whatever a test changes on the panels belongs after this call,
  // and whatever the window reads while starting belongs before it.
  std::shared_ptr<KQWndMainFrameCtrl> Enter() {
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    platform::ProcessMainLoop().RunUntilIdle();
    // The start-up has logged calls and applied states of its own. Dropping them lets tests
    // compare whole lists instead of searching for the new entries.
    services.log.clear();
    room->ClearCalls();
    // There is no fake area when a test has removed its maker to use the window's own.
    if (panels.videoArea) panels.videoArea->applied.clear();
    auto ctrl = KQWndMainFrameCtrl::instance();
    ctrl->window()->setFrame(NSMakeRect(0, 0, 1280, 800));
    return ctrl;
  }
  // A state given to the window reaches the panels only when the run loop runs, so checks made
  // before this call see the state recorded but not applied.
  void Turn() { NSRunLoop::runUntilIdle(); }

  // The states the video area took, described.
  std::vector<std::string> Applied() const {
    std::vector<std::string> text;
    for (const auto& state : panels.videoArea->applied) text.push_back(Describe(state));
    return text;
  }
  // The log lines of the given prefixes.
  std::vector<std::string> Lines(std::initializer_list<const char*> prefixes) const {
    // Keeps the log's order, so the result can be compared as a sequence. A line that matches two
    // prefixes is taken twice; prefixes passed together should not overlap.
    std::vector<std::string> lines;
    for (const auto& line : services.log)
      for (const char* p : prefixes)
        if (line.rfind(p, 0) == 0) lines.push_back(line);
    return lines;
  }
  // Counts since the room's calls were last cleared, so the number is cumulative within a test.
  // The "Room." before the name and the bracket after it keep Sent("WndState") from counting
  // Room.TellWndState.
  size_t Sent(const char* call) const {
    const auto calls = room->Calls();
    return size_t(std::count_if(calls.begin(), calls.end(),
                                [&](const std::string& c) { return c.rfind(std::string("Room.") + call + "(", 0) == 0; }));
  }
  // A headless transition stays open until a test ends it, which lets states arrive in the middle.
  // The turn afterwards applies the state that was waiting.
  void Complete(KQWndMainFrameCtrl& ctrl) {
    ctrl.window()->completeFullScreenTransition();
    Turn();
  }

  // Initialised when the fixture is constructed, before SetUp clears the container's adaptor, so
  // this is the one to restore in TearDown.
  std::shared_ptr<ConfConfigAdaptor> m_config = ConfDataContainerAdaptor::getInstance()->config;
  testsupport::TempHome home;
  platform::camera::VirtualCameras cameras;
  testsupport::FakeMeetingServices services;
  // Declared after services, whose log it borrows, so it is destroyed earlier and the pointer
  // stays valid throughout.
  StatePanels panels{&services.log};
  testsupport::FakeHomeWindow homeWindow{&services.log};
  MainFrameClass frames;
  // Held by pointer so that a test can replace the room with one whose roles differ; this has to
  // happen before Enter().
  std::unique_ptr<ScriptedMeetingRoom> room = std::make_unique<ScriptedMeetingRoom>(
      std::vector<ScriptedParticipant>{{kLocal, "me", "attendee", 2, 0, 1, {0}},
                                       {kGuest, "guest", "attendee", 2, 0, 1, {0}},
                                       {kThird, "third", "attendee", 2, 0, 1, {0, 1}}},
      kSharesSeen);
};

// ---- Receiving ----

TEST_F(WindowStates, AReceivedStateIsAdaptedToThisWindowStepByStep) {
  struct Row {
    const char* name;
    std::function<std::shared_ptr<RoomWndStateObj>()> make;
    // Passed to OnWndState as its second argument. When it is false, the received full area is
    // ignored and the window's own is used.
    bool validFullMode;
    // Runs after Enter(), because the window and the video area it changes do not exist earlier.
    std::function<void(KQWndMainFrameCtrl&, StateVideoArea&)> prepare;
    std::string applied;
    // The state in force, when it differs: a block's poll id is not copied.
    std::string recorded = {};
  };
  // The split rows show three cases: 64 over an area of 16 is cut to 16, 1005 over the same area
  // becomes 6, and 0 in mode 3 becomes 4. Of the ids {1, 2}, mode 3 keeps 2 and mode 1 keeps 1. A
  // known remote desktop host turns mode 3 split 4 into mode 1 split 0.
  const std::vector<Row> rows = {
      {"mode 3, full {1, 2}: the video area full", [] { return State(3, 4, {1, 2}); }, true, {},
       "mode 3 split 4 full {2} style 0 video 6/0/0/0"},
      {"mode 1, full {1, 2}: the data area full",
       [] {
         auto s = State(1, 0, {1, 2});
         // A style other than 0, to show that it is reset on the way: the row expects style 0.
         s->fullArea->style = 5;
         return s;
       },
       true, {}, "mode 1 split 0 full {1} style 0 video 6/0/0/0"},
      {"split 64 over an area of 16", [] { return State(3, 64); }, true,
       [](auto&, StateVideoArea& v) { v.maxSplit = 16; }, "mode 3 split 16 full {} style 0 video 6/0/0/0"},
      {"split 1005 over an area of 16", [] { return State(3, 1005); }, true,
       [](auto&, StateVideoArea& v) { v.maxSplit = 16; }, "mode 3 split 6 full {} style 0 video 6/0/0/0"},
      {"mode 3, split 0", [] { return State(3, 0); }, true, {}, "mode 3 split 4 full {} style 0 video 6/0/0/0"},
      {"full video of a user not in the room",
       [] {
         auto s = State(3, 4, {2});
         // No participant has this id, so the expected block has user 0. The media id 1 set next
         // to it is left as it was, which gives 6/0/1/0.
         s->fullDataBlock->dataID = 9999;
         s->fullDataBlock->userData = 1;
         return s;
       },
       true, {}, "mode 3 split 4 full {2} style 0 video 6/0/1/0"},
      {"nobody presents, a remote desktop host known", [] { return State(3, 4); }, true,
       [](KQWndMainFrameCtrl& w, auto&) { w.remoteVncHostUserInfo = std::make_shared<RoomUserInfoObj>(); },
       "mode 1 split 0 full {} style 0 video 6/0/0/0"},
      {"full block of type 7 naming a polling tile",
       [] {
         // The full block carries type 7 and userData 3 but no poll. The poll, 5, is in the split
         // area's block with the same userData, and the tile at index 2 has that poll. The outcome
         // is an ordinary video block of type 6 naming that tile's user and media, 4003/1.
         auto s = State(3, 4);
         auto block = std::make_shared<DataBlockObj>();
         block->dataType = 7;
         block->dataID = 5;  // the poll
         block->userData = 3;
         s->splitArea->dataBlockList->addObject(block);
         s->fullDataBlock->dataType = 7;
         s->fullDataBlock->userData = 3;
         return s;
       },
       true,
       [](auto&, StateVideoArea& v) {
         // The polling tile comes last, after an ordinary tile and an empty one, so taking the
         // first tile would give a wrong user.
         v.tiles = {{kGuest, 0, 0}, {0, 0, 0}, {kThird, 1, 5}};
       },
       "mode 3 split 4 full {} style 0 video 6/4003/1/5", "mode 3 split 4 full {} style 0 video 6/4003/1/0"},
      {"without a valid full mode the local full area holds", [] { return State(3, 4, {2}); }, false, {},
       "mode 3 split 4 full {} style 0 video 6/0/0/0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto ctrl = Enter();
    if (row.prepare) row.prepare(*ctrl, *panels.videoArea);
    auto state = row.make();
    // The second and third arguments are also kept with the state for a replay, as
    // bPreInitValidFullMode and bPreInitIsNewProtocol.
    ctrl->OnWndState(state, row.validFullMode, true);
    EXPECT_EQ(Describe(ctrl->MainframeWndState), row.recorded.empty() ? row.applied : row.recorded)
        << "recorded at once";
    EXPECT_EQ(Applied(), std::vector<std::string>{}) << "the panels follow a turn later";
    Turn();
    EXPECT_EQ(Applied(), std::vector<std::string>{row.applied});
    // Compares pointers: the window holds on to the very object it was given, beside the adapted
    // state in MainframeWndState.
    EXPECT_EQ(ctrl->preInitState, state) << "kept for replay";
    // The next Enter() needs a new window; without this it would meet the states and settings of
    // the previous row.
    KQWndMainFrameCtrl::destroyMainFrame();
    Turn();
  }
}

TEST_F(WindowStates, AStateIsDroppedButKeptForReplayWhenItCannotBeShown) {
  struct Row {
    const char* name;
    testsupport::ScriptedRoles roles;
    std::function<void(StateVideoArea&)> tiles;
  };
  // The same state is used for the three rows. The first two roles each lack one of the share
  // rights; the third has both, but its single tile carries poll 0 while the block names poll 5.
  const std::vector<Row> rows = {
      {"others' screen shares not to be seen", {{"attendee", {"Audio", "Video", "Mediashare"}}}, {}},
      {"others' media shares not to be seen", {{"attendee", {"Audio", "Video", "Appshare"}}}, {}},
      {"a polling block no tile carries", kSharesSeen, [](StateVideoArea& v) { v.tiles = {{kGuest, 0, 0}}; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Destroys the old room before the new one is built. A plain assignment would construct the
    // second while the first still exists.
    room.reset();
    room = std::make_unique<ScriptedMeetingRoom>(
        std::vector<ScriptedParticipant>{{kLocal, "me", "attendee", 2, 0, 1, {0}}, {kGuest, "g", "attendee", 2, 0, 1, {0}}},
        row.roles);
    auto ctrl = Enter();
    if (row.tiles) row.tiles(*panels.videoArea);
    // Split 9 differs from the state in force, so a state that was taken by mistake would show in
    // the comparison with before.
    auto state = State(3, 9);
    auto block = std::make_shared<DataBlockObj>();
    block->dataType = 7;
    block->dataID = 5;
    block->userData = 3;
    state->splitArea->dataBlockList->addObject(block);
    state->fullDataBlock->dataType = 7;
    state->fullDataBlock->userData = 3;
    const std::string before = Describe(ctrl->MainframeWndState);
    // One flag true and the other false, so the checks below would notice if the two were stored
    // the wrong way round.
    ctrl->OnWndState(state, true, false);
    Turn();
    EXPECT_EQ(Applied(), std::vector<std::string>{});
    EXPECT_EQ(Describe(ctrl->MainframeWndState), before);
    // Keeping it matters because the reason for dropping it may pass: syncWndState can offer the
    // same state again later.
    EXPECT_EQ(ctrl->preInitState, state);
    EXPECT_TRUE(ctrl->bPreInitValidFullMode);
    EXPECT_FALSE(ctrl->bPreInitIsNewProtocol);
    KQWndMainFrameCtrl::destroyMainFrame();
    Turn();
  }
}

TEST_F(WindowStates, WithTheTrainLayoutForcedEveryReceivedStateBecomesTheTrain) {
  OwnClientConfig own;
  // Has to come before Enter(), which builds the window that reads these settings.
  own.Set(true, 2, 0);
  auto ctrl = Enter();
  // The forced layout is expected for this product type only as far as this test goes, so it is
  // checked before the state is sent.
  ASSERT_EQ(ctrl->productType(), 1);
  // Mode 3 split 16 becomes mode 2 split 3, while the full area's id 2 passes through unchanged.
  ctrl->OnWndState(State(3, 16, {2}), true, true);
  Turn();
  EXPECT_EQ(Applied(), std::vector<std::string>{"mode 2 split 3 full {2} style 0 video 6/0/0/0"});
}

TEST_F(WindowStates, TheStateReadsChangedAtOnceAndThePanelsFollowOneTurnLaterInOrder) {
  auto ctrl = Enter();
  // The way a change made on this side enters the window, as opposed to OnWndState for one
  // received from the room.
  ctrl->meetingRoomWndStateChanged(State(3, 9));
  EXPECT_EQ(Describe(ctrl->MainframeWndState), "mode 3 split 9 full {} style 0 video 6/0/0/0");
  // "VideoArea.set" takes in all the area's setters, so an additional call or a changed order
  // among them fails the test.
  const std::initializer_list<const char*> panelCalls = {"MainMenu.setWndState", "MeetingUser.", "Chat.",
                                                         "DataArea.setWndState",  "StatusBar.",   "VideoArea.set"};
  EXPECT_EQ(Lines(panelCalls), std::vector<std::string>{});
  Turn();
  const std::string s = "mode 3 split 9 full {} style 0 video 6/0/0/0";
  // The order is part of the expectation: the side panels and the data area first, the video area
  // last. The video area hears its split before the state, then the position list, then whether it
  // is full screen.
  EXPECT_EQ(Lines(panelCalls), (std::vector<std::string>{"MainMenu.setWndState(mode 3 screen 0)",
                                                          "MeetingUser.setWndState(" + s + ")",
                                                          "Chat.setWndState(" + s + ")",
                                                          "DataArea.setWndState(mode 3 screen 0,YES)",
                                                          "StatusBar.setWndState(" + s + ")", "VideoArea.setSplit(9)",
                                                          "VideoArea.setWndState(" + s + ")",
                                                          "VideoArea.setVideoPositionList(0)",
                                                          "VideoArea.setIsfullScreen(NO)"}));
}

TEST_F(WindowStates, AFloodOfStatesWithinOneTurnReachesThePanelsOnceWithTheNewest) {
  auto ctrl = Enter();
  // The last round has i = 999, which is odd, so the newest state has split 9. One application has
  // to cover all 1000 calls.
  for (int i = 0; i < 1000; ++i) ctrl->OnWndState(State(3, i % 2 ? 9 : 16), true, true);
  Turn();
  EXPECT_EQ(Applied(), std::vector<std::string>{"mode 3 split 9 full {} style 0 video 6/0/0/0"});
}

TEST_F(WindowStates, TheHolderOfTheLayoutRightSendsItsChangesButNotWhatItReceives) {
  auto ctrl = Enter();
  // Made before the right is given, so it changes the window but leaves the count of sent states
  // at 0.
  ctrl->meetingRoomWndStateChanged(State(3, 9));
  Turn();
  EXPECT_EQ(Sent("WndState"), 0u) << "without the layout right nothing is sent";
  RolePermissionManager::shared().isCanAutoLayout = true;
  ctrl->meetingRoomWndStateChanged(State(3, 4));
  Turn();
  EXPECT_EQ(Sent("WndState"), 1u);
  // The room sends the layout back to its sender too.
  ctrl->OnWndState(State(3, 4), true, true);
  // The state before this one equals the one in force; this one differs. Neither may be sent, or
  // holders of the right would answer each other's states without end.
  ctrl->OnWndState(State(3, 16), true, true);
  Turn();
  EXPECT_EQ(Sent("WndState"), 1u) << "a received state is recorded, not sent again";
  EXPECT_EQ(ctrl->MainframeWndState->splitArea->userData, 16);
}

TEST_F(WindowStates, StatesReceivedDuringATransitionWaitAndOnlyTheNewestIsApplied) {
  auto ctrl = Enter();
  // Starts the transition and raises the flag. The flag stays up until the test completes or fails
  // the transition.
  ctrl->willEnterOrExitFullScreen();
  ASSERT_TRUE(ctrl->isWorkingToFullScreen);
  ctrl->OnWndState(State(3, 9), true, true);
  ctrl->OnWndState(State(3, 16), true, true);
  Turn();
  EXPECT_EQ(Applied(), std::vector<std::string>{});
  // Both states are held at this point. The choice of the newest is made when the transition ends.
  EXPECT_EQ(ctrl->tempQueueWndState.size(), 2u);
  Complete(*ctrl);
  EXPECT_FALSE(ctrl->isWorkingToFullScreen);
  EXPECT_TRUE(ctrl->tempQueueWndState.empty());
  EXPECT_EQ(Applied(), std::vector<std::string>{"mode 3 split 16 full {} style 0 video 6/0/0/0"});

  // A failed transition clears the flag and lets the waiting state through.
  panels.videoArea->applied.clear();
  // The window is in full screen by now, so this call asks to leave it. That is why a failure
  // leaves it in full screen.
  ctrl->willEnterOrExitFullScreen();
  ASSERT_TRUE(ctrl->isWorkingToFullScreen);
  // A new split and a full area, so this state cannot be confused with the one applied after the
  // first transition.
  ctrl->OnWndState(State(3, 25, {2}), true, true);
  ctrl->window()->failFullScreenTransition();
  Turn();
  EXPECT_FALSE(ctrl->isWorkingToFullScreen);
  EXPECT_TRUE(ctrl->isMainframeFullScreen()) << "still in full screen";
  EXPECT_EQ(Applied(), std::vector<std::string>{"mode 3 split 25 full {2} style 0 video 6/0/0/0"});
}

// A transition may take long (a window manager that never answers): the peers' states
// meanwhile must not pile up, only the newest is applied after it.
TEST_F(WindowStates, AFloodOfStatesDuringATransitionKeepsABoundedQueue) {
  auto ctrl = Enter();
  ctrl->willEnterOrExitFullScreen();
  ASSERT_TRUE(ctrl->isWorkingToFullScreen);
  // The last index, 9999, is odd, so the state to survive has split 9. Trimming the queue must
  // drop the oldest entries, not the newest.
  for (int i = 0; i < 10000; ++i) ctrl->OnWndState(State(3, i % 2 ? 9 : 16), true, true);
  EXPECT_LE(ctrl->tempQueueWndState.size(), KQWndMainFrameCtrl::kMaxQueuedWndStates);
  // Shows that states were really queued, which an upper bound alone would not prove: an empty
  // queue would meet it too.
  EXPECT_GE(ctrl->tempQueueWndState.size(), 2u);
  Complete(*ctrl);
  EXPECT_TRUE(ctrl->tempQueueWndState.empty());
  EXPECT_EQ(Applied(), std::vector<std::string>{"mode 3 split 9 full {} style 0 video 6/0/0/0"});
}

TEST_F(WindowStates, SyncReplaysTheLastReceivedState) {
  auto ctrl = Enter();
  // With no state received, preInitState is null and a replay has to do nothing.
  ctrl->syncWndState();
  Turn();
  EXPECT_EQ(Applied(), std::vector<std::string>{}) << "nothing received yet";
  ctrl->OnWndState(State(2, 4), true, true);
  Turn();
  services.log.clear();
  // The whiteboard's tab came after the state: the data area takes it again.
  ctrl->syncWndState();
  Turn();
  EXPECT_EQ(Lines({"DataArea.setWndState"}), std::vector<std::string>{"DataArea.setWndState(mode 2 screen 0,YES)"});
  // One application from the state itself and one from the replay. Clearing the services' log does
  // not empty the area's list.
  EXPECT_EQ(Applied().size(), 2u);
  // After the meeting nothing is left to replay.
  ctrl->OnWndState(State(3, 9), true, true);
  // Called before the turn in which the state would be applied, so the clean-up has to cancel that
  // pending step as well as forget the state.
  ctrl->cleanUpData();
  EXPECT_EQ(ctrl->preInitState, nullptr);
  ctrl->syncWndState();
  Turn();
  EXPECT_EQ(Applied().size(), 2u) << "the state pending at the clean-up is not applied either";
}

// ---- Sending ----

TEST_F(WindowStates, AFullVideoOnlyThisClientReceivesIsNotImposedOnOthers) {
  struct Row {
    const char* name;
    uint8_t received, state;
    bool kept;
  };
  // Only the first row loses its full video: this client receives it, but it is not broadcast, so
  // others would be shown a video they do not get. Either of the other two combinations keeps it.
  for (const Row& row : std::vector<Row>{{"received, not broadcast", 1, 0, false},
                                         {"received, broadcast", 1, 2, true},
                                         {"not received, not broadcast", 0, 0, true}}) {
    SCOPED_TRACE(row.name);
    auto ctrl = Enter();
    panels.videoArea->tiles = {{kGuest, 0, 0}};
    auto users = ConfDataContainerAdaptor::getInstance()->userMgr;
    RoomUserInfoObj guest;
    ASSERT_TRUE(users->getUser(kGuest, &guest));
    VideoChannelObj channel;
    ASSERT_TRUE(guest.vclMgr->getChannel(0, &channel));
    channel.bRecvVideo = row.received;
    channel.bState = row.state;
    // Two steps write the change back: the channel into the guest object here, then the guest
    // object into the user manager. Leaving out the second would keep the change out of the
    // meeting's data.
    guest.vclMgr->motifyChannel(0, &channel);
    ASSERT_TRUE(users->modifyUser(kGuest, &guest));
    // Written straight into the state in force, so that nothing is applied or sent and the room's
    // call list stays empty until the request below.
    ctrl->MainframeWndState->fullDataBlock->dataType = 6;
    ctrl->MainframeWndState->fullDataBlock->dataID = kGuest;
    auto sent = ctrl->filterFullStateForLocalRecvVideo();
    // The filter clears the user in a copy. If it changed the window's own state, this client
    // would lose the full video it is showing.
    EXPECT_NE(sent, ctrl->MainframeWndState) << "a copy";
    EXPECT_EQ(sent->fullDataBlock->dataID, row.kept ? kGuest : 0u);
    EXPECT_EQ(ctrl->MainframeWndState->fullDataBlock->dataID, kGuest);
    // The request names the asker first, and the answer logs this client first: 4001 tells 4003.
    ctrl->OnGetWndStateReq(kThird, kLocal);
    EXPECT_EQ(room->Calls(), std::vector<std::string>{"Room.TellWndState(4001,4003,screen 0 mode 1)"})
        << "answered to the user who asked";
    KQWndMainFrameCtrl::destroyMainFrame();
    Turn();
  }
}

// ---- Full screen ----

TEST_F(WindowStates, EscapeLeavesOnlyAFullScreenAndClearsTheUsersOwnFlag) {
  auto ctrl = Enter();
  auto window = ctrl->window();
  auto escape = NSEvent::keyEvent(NSEventType::kKeyDown, 0, "\x1b", "\x1b", window);
  // Goes directly to the controller, since outside full screen it need not be the first responder.
  ctrl->keyDown(*escape);
  EXPECT_FALSE(window->isInFullScreenTransition()) << "outside full screen Escape does nothing";
  // The zoom button.
  auto zoom = window->standardWindowButton(NSWindowButton::kZoom);
  ASSERT_TRUE(zoom);
  zoom->performClick();
  // The mark of a full screen the user asked for. One caused by a full area leaves it false, as
  // the next test checks.
  EXPECT_TRUE(ctrl->isMaxSizeOnFullScreen);
  Complete(*ctrl);
  ASSERT_TRUE(ctrl->isMainframeFullScreen());
  // sendEvent hands keys to the first responder, so the Escape sent below depends on this.
  EXPECT_EQ(window->firstResponder(), std::static_pointer_cast<NSResponder>(ctrl)) << "Escape reaches the window";
  auto other = NSEvent::keyEvent(NSEventType::kKeyDown, 0, "a", "a", window);
  // Another key must not end the full screen; only then does the Escape below prove anything.
  window->sendEvent(*other);
  EXPECT_FALSE(window->isInFullScreenTransition());
  services.log.clear();
  window->sendEvent(*escape);
  // Both the flag and the video area are updated when Escape is pressed, before the transition has
  // completed.
  EXPECT_FALSE(ctrl->isMaxSizeOnFullScreen);
  EXPECT_EQ(Lines({"VideoArea.setIsfullScreen"}), std::vector<std::string>{"VideoArea.setIsfullScreen(NO)"});
  Complete(*ctrl);
  EXPECT_FALSE(ctrl->isMainframeFullScreen());
  // The frame from before the full screen comes back, the one Enter() set.
  EXPECT_EQ(Frame(window->frame()), "(0, 0, 1280, 800)");
}

TEST_F(WindowStates, AFullAreaEntersFullScreenAndLeavingItEndsTheFullAreaForEveryone) {
  struct Row {
    const char* name;
    bool holder, forDesktopShare;
    size_t sent;  // states sent when full screen is left
    std::string after;
  };
  // Leaving full screen drops the full area and clears the block to type 0. The holder sends that
  // once; an attendee changes only its own window. When it is left for a desktop share, the state
  // stays as it was and nothing is sent, even by the holder.
  const std::vector<Row> rows = {
      {"holder", true, false, 1, "mode 3 split 4 full {} style 0 video 0/0/0/0"},
      {"attendee", false, false, 0, "mode 3 split 4 full {} style 0 video 0/0/0/0"},
      {"left for a desktop share", true, true, 0, "mode 3 split 4 full {2} style 0 video 6/0/0/0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto ctrl = Enter();
    // Set before the state, so the holder also sends the state that opens the full area.
    // ClearCalls below removes that one from the count.
    RolePermissionManager::shared().isCanAutoLayout = row.holder;
    ctrl->meetingRoomWndStateChanged(State(3, 4, {2}));
    Turn();
    ASSERT_TRUE(ctrl->isWorkingToFullScreen) << "the full area asks for full screen";
    Complete(*ctrl);
    ASSERT_TRUE(ctrl->isMainframeFullScreen());
    EXPECT_FALSE(ctrl->isMaxSizeOnFullScreen);
    // Has to be set before the toggle, because it decides what leaving full screen does to the
    // state.
    ctrl->vncAllWindowExitFullScreen = row.forDesktopShare;
    room->ClearCalls();
    // Asks the window itself, not the controller, so the state has to follow from the window's own
    // notification.
    ctrl->window()->toggleFullScreen();
    Complete(*ctrl);
    EXPECT_FALSE(ctrl->isMainframeFullScreen());
    EXPECT_EQ(Describe(ctrl->MainframeWndState), row.after);
    EXPECT_EQ(Sent("WndState"), row.sent);
    RolePermissionManager::shared().isCanAutoLayout = false;
    KQWndMainFrameCtrl::destroyMainFrame();
    Turn();
  }
}

// The status bar runs along the window's bottom, the toolbar above it and the meeting's
// area above both; the status bar's panel is in the window, as wide as it.
TEST_F(WindowStates, TheStatusBarIsInTheWindowAlongItsBottomBelowTheToolbar) {
  auto ctrl = Enter();
  const NSRect content = ctrl->window()->contentView()->bounds();
  ASSERT_TRUE(ctrl->viewCtrl_StatusBar && ctrl->viewCtrl_StatusBar->view());
  auto status = ctrl->viewCtrl_StatusBar->view();
  EXPECT_EQ(status->window(), ctrl->window()) << "the status bar is on screen with its window";
  // Converting to a null view gives window coordinates, so the check covers the bar's place in the
  // whole window and not just in its parent.
  EXPECT_EQ(Frame(status->convertRectToView(status->bounds(), nullptr)), Frame(NSMakeRect(0, 0, content.size.width, 30)));
  EXPECT_EQ(ctrl->toolBar_Main->frame().origin.y, 30);
  // From the bottom: the status bar takes 0 to 30, the toolbar 30 to 88, and the meeting's area
  // the rest, which is the content height less 88.
  EXPECT_EQ(ctrl->view_MainFrameArea->frame().origin.y, 30 + 58);
  EXPECT_EQ(ctrl->view_MainFrameArea->frame().size.height, content.size.height - 30 - 58);
}

TEST_F(WindowStates, TheWindowsAreasFollowTheFullScreenSize) {
  auto ctrl = Enter();
  ctrl->meetingRoomWndStateChanged(State(3, 4));
  Turn();
  // Called directly with no full area in force, so the normal arrangement stays and only the sizes
  // change.
  ctrl->willEnterOrExitFullScreen();
  Complete(*ctrl);
  auto content = ctrl->window()->contentView()->bounds();
  ASSERT_EQ(int(ctrl->window()->frame().size.width), 1600);
  EXPECT_EQ(ctrl->view_MainFrameArea->frame().size.width, content.size.width);
  EXPECT_EQ(ctrl->view_MainFrameArea->frame().size.height, content.size.height - 58 - 30);
  EXPECT_EQ(ctrl->toolBar_Main->frame().size.width, content.size.width);
  EXPECT_EQ(Frame(ctrl->view_StatusBar->frame()), Frame(NSMakeRect(0, 0, content.size.width, 30)));
  EXPECT_EQ(Frame(ctrl->viewCtrl_LayoutForLR->view()->frame()), Frame(ctrl->view_MeetingArea->bounds()));
  // The way back matters as well: widths stretched to 1600 have to return to the 1280 that Enter()
  // set.
  ctrl->willEnterOrExitFullScreen();
  Complete(*ctrl);
  EXPECT_EQ(ctrl->toolBar_Main->frame().size.width, ctrl->window()->contentView()->bounds().size.width);
  EXPECT_EQ(ctrl->view_MainFrameArea->frame().size.width, 1280);
}

TEST_F(WindowStates, DeminiaturisingAfterADesktopShareAppliesTheStateAgain) {
  for (bool forShare : {true, false}) {
    SCOPED_TRACE(forShare);
    auto ctrl = Enter();
    ctrl->meetingRoomWndStateChanged(State(2, 3));
    Turn();
    panels.videoArea->applied.clear();
    ctrl->isVncHostMiniaturize = forShare;
    // True in both rounds, so isVncHostMiniaturize alone makes the difference between applying the
    // state again and leaving it. Both flags have to be false afterwards in either case.
    ctrl->vncAllWindowExitFullScreen = true;
    ctrl->window()->miniaturize();
    ctrl->window()->deminiaturize();
    Turn();
    EXPECT_EQ(Applied(), forShare ? std::vector<std::string>{"mode 2 split 3 full {} style 0 video 6/0/0/0"}
                                  : std::vector<std::string>{});
    EXPECT_FALSE(ctrl->isVncHostMiniaturize);
    EXPECT_FALSE(ctrl->vncAllWindowExitFullScreen);
    KQWndMainFrameCtrl::destroyMainFrame();
    Turn();
  }
}

// ---- Presentation ----

TEST_F(WindowStates, AFullAreaIsPresentedByItsKind) {
  auto ctrl = Enter();
  auto content = ctrl->window()->contentView();
  auto chat = panels.chat->view();
  // The chat's place before anything is full, kept to check that it returns to the same parent.
  auto column = chat->superview();
  auto popup = ctrl->wnd_ChatPopWindow->contentView();
  const NSRect area = ctrl->view_MainFrameArea->frame();
  // Taken before any change. For an area of height h the full view covers 0 to h and the toolbar
  // sits directly above it, from h to h + 58.
  const std::string top = Frame(NSMakeRect(0, area.size.height, area.size.width, 58));
  const std::string whole = Frame(NSMakeRect(0, 0, area.size.width, area.size.height));
  auto badge = ctrl->toolbarItem_Chat.lock();
  ASSERT_TRUE(badge);

  // The video area full.
  auto video = State(3, 4, {2});
  // Called directly, without a real transition, so the views move inside the window's ordinary
  // size and no turn is needed.
  ctrl->setFullScreenWndState(video, true);
  EXPECT_EQ(panels.videoArea->widget->superview(), content);
  EXPECT_EQ(Frame(panels.videoArea->widget->frame()), whole);
  EXPECT_EQ(Frame(ctrl->toolBar_Main->frame()), top);
  EXPECT_EQ(chat->superview(), popup) << "the chat goes to its pop-out";
  EXPECT_EQ(Lines({"VideoArea.setIsfullScreen"}), std::vector<std::string>{"VideoArea.setIsfullScreen(YES)"});
  // The data area full.
  auto data = State(1, 0, {1});
  ctrl->setFullScreenWndState(data, true);
  EXPECT_EQ(services.dataArea->view()->superview(), content);
  EXPECT_EQ(Frame(services.dataArea->view()->frame()), whole);
  EXPECT_EQ(Frame(ctrl->toolBar_Main->frame()), top);
  // Another kind: only the chat moves.
  ctrl->toolBar_Main->setFrame(ctrl->toolBarMainCGRect);
  ctrl->setFullScreenWndState(State(1, 0, {5}), true);
  EXPECT_EQ(Frame(ctrl->toolBar_Main->frame()), Frame(ctrl->toolBarMainCGRect));
  EXPECT_EQ(chat->superview(), popup);
  // Nothing full: the chat back, the toolbar in its place, the badge cleared.
  badge->setInt_Notice(3);
  ctrl->setFullScreenWndState(State(1, 0), true);
  EXPECT_EQ(chat->superview(), column);
  EXPECT_EQ(Frame(ctrl->toolBar_Main->frame()), Frame(NSMakeRect(ctrl->toolBarMainCGRect.origin.x, ctrl->toolBarMainCGRect.origin.y,
                                                                  area.size.width, 58)));
  EXPECT_EQ(badge->int_Notice(), 0);
  EXPECT_TRUE(badge->isHidden());
  panels.chat->unread = true;
  badge->setInt_Notice(3);
  ctrl->setFullScreenWndState(State(1, 0), true);
  EXPECT_EQ(badge->int_Notice(), 3) << "unread messages keep the badge";
}

// ---- Layout menu ----

TEST_F(WindowStates, TheSplitScreenMenuChoosesTheVideoLayout) {
  auto ctrl = Enter();
  // Every part differs from what a menu choice leaves behind: a full area, a style and a full
  // user. The choice has to clear all three, not just set mode and split.
  auto full = State(1, 0, {1});
  full->fullArea->style = 2;
  full->fullDataBlock->dataID = kGuest;
  // Fills the object the window already holds instead of replacing it, and does not go through the
  // applying of states.
  ctrl->MainframeWndState->copy(*full);
  ctrl->onSplitScreenMenu(9);
  EXPECT_EQ(Describe(ctrl->MainframeWndState), "mode 3 split 9 full {} style 0 video 0/0/0/0");
  ctrl->onTrainLayoutMenu();
  EXPECT_EQ(Describe(ctrl->MainframeWndState), "mode 2 split 3 full {} style 0 video 0/0/0/0");
  ctrl->onStandardLayoutMenu();
  EXPECT_EQ(Describe(ctrl->MainframeWndState), "mode 1 split 0 full {} style 0 video 0/0/0/0");
  Turn();
  // Three choices within one turn give one application, of the last. The states between them were
  // visible only in MainframeWndState.
  EXPECT_EQ(Applied(), std::vector<std::string>{"mode 1 split 0 full {} style 0 video 0/0/0/0"});
}

// ---- The left-right container ----

class LeftRightContainer : public WindowStates {
 protected:
  // Gives the container a width of 1000, which makes the column 250 and the rest 750 in the tests
  // below. The result is null if the window uses another container, so callers check it.
  std::shared_ptr<KQViewMeetingLayoutForLRCtrl> Container(KQWndMainFrameCtrl& ctrl, double height) {
    auto lr = std::dynamic_pointer_cast<KQViewMeetingLayoutForLRCtrl>(ctrl.viewCtrl_LayoutForLR);
    if (lr) lr->view()->setFrame(NSMakeRect(0, 0, 1000, height));
    return lr;
  }
  std::string ChatFrame() { return Frame(panels.chat->view()->frame()); }
  // Goes through the controller, because StatePanels keeps no pointer to the members' panel as it
  // does for the chat.
  std::string MembersFrame(KQWndMainFrameCtrl& ctrl) { return Frame(ctrl.viewCtrl_MeetingUser->view()->frame()); }
};

TEST_F(LeftRightContainer, TheColumnHoldsMembersOverChatBesideTheDataArea) {
  struct Row {
    double height;
    std::string chat, members;
  };
  // An odd height does not split evenly: of 601 points the chat gets 301 and the members 300,
  // which start at 301, so there is neither a gap nor an overlap.
  for (const Row& row : std::vector<Row>{{600, "(0, 0, 250, 300)", "(0, 300, 250, 300)"},
                                         {601, "(0, 0, 250, 301)", "(0, 301, 250, 300)"}}) {
    SCOPED_TRACE(row.height);
    auto ctrl = Enter();
    auto lr = Container(*ctrl, row.height);
    ASSERT_TRUE(lr);
    // Given to the container directly, which lays out at once; no turn is needed before the frames
    // are read.
    lr->setWndState(State(2, 4));
    const int h = int(row.height);
    // The names do not give the sides: view_Left is the column at the right edge, from x = 750,
    // and view_Right is the wide part starting at x = 0.
    EXPECT_EQ(Frame(lr->view_Left->frame()), Frame(NSMakeRect(750, 0, 250, h)));
    EXPECT_EQ(Frame(lr->view_Right->frame()), Frame(NSMakeRect(0, 0, 750, h)));
    EXPECT_EQ(ChatFrame(), row.chat);
    EXPECT_EQ(MembersFrame(*ctrl), row.members);
    EXPECT_EQ(panels.chat->view()->superview(), lr->view_Left);
    EXPECT_EQ(services.dataArea->view()->superview(), lr->view_Right);
    // The strip belongs to split 3 of mode 2. With split 4 it stays hidden and the column has the
    // full height.
    EXPECT_TRUE(lr->view_LeftTop->isHidden());
    EXPECT_FALSE(lr->view_line.lock()->isHidden());
    KQWndMainFrameCtrl::destroyMainFrame();
    Turn();
  }
}

TEST_F(LeftRightContainer, TheTrainLayoutPutsTheVideoStripAboveTheColumn) {
  auto ctrl = Enter();
  auto lr = Container(*ctrl, 600);
  ASSERT_TRUE(lr);
  lr->setWndState(State(2, 3));
  // The numbers as they stand: the strip 30 points over the top, the column 450 high
  // until the next resize makes it 420.
  EXPECT_EQ(Frame(lr->view_LeftTop->frame()), "(750, 450, 250, 180)");
  EXPECT_FALSE(lr->view_LeftTop->isHidden());
  EXPECT_EQ(panels.videoArea->widget->superview(), lr->view_LeftTop);
  EXPECT_EQ(Frame(panels.videoArea->widget->frame()), "(0, 0, 250, 180)");
  EXPECT_EQ(Frame(lr->view_Left->frame()), "(750, 0, 250, 450)");
  EXPECT_EQ(ChatFrame(), "(0, 0, 250, 225)");
  lr->view()->setFrame(NSMakeRect(0, 0, 1000, 600));
  // The size has not changed, so the resize is reported by hand. It gives both the column and the
  // wide part 600 - 180 = 420, and the chat and members 210 each.
  lr->viewDidResize(lr->view()->frame());
  EXPECT_EQ(Frame(lr->view_Left->frame()), "(750, 0, 250, 420)");
  EXPECT_EQ(Frame(lr->view_Right->frame()), "(0, 0, 750, 420)");
  EXPECT_EQ(ChatFrame(), "(0, 0, 250, 210)");
  EXPECT_EQ(MembersFrame(*ctrl), "(0, 210, 250, 210)");
  // A full area hides the strip, the column, the line and the widget.
  lr->setWndState(State(2, 3, {1}));
  EXPECT_TRUE(lr->view_LeftTop->isHidden());
  EXPECT_TRUE(lr->view_Left->isHidden());
  EXPECT_TRUE(lr->view_line.lock()->isHidden());
  EXPECT_TRUE(panels.videoArea->widget->isHidden());
  // The data area is the one that is full here, so it has to stay visible while everything beside
  // it is hidden.
  EXPECT_FALSE(services.dataArea->view()->isHidden());
}

TEST_F(LeftRightContainer, TheSplitScreenLayoutFillsTheRightWithTheVideoArea) {
  auto ctrl = Enter();
  auto lr = Container(*ctrl, 600);
  ASSERT_TRUE(lr);
  lr->setWndState(State(3, 4));
  EXPECT_EQ(panels.videoArea->view()->superview(), lr->view_Right);
  EXPECT_EQ(Frame(panels.videoArea->view()->frame()), "(0, 0, 750, 600)");
  // The widget is 32 points lower than its panel's 600; the panel's remaining height is not the
  // widget's.
  EXPECT_EQ(Frame(panels.videoArea->widget->frame()), "(0, 0, 750, 568)");
  EXPECT_FALSE(lr->view_line.lock()->isHidden());
  lr->setWndState(State(3, 4, {2}));
  EXPECT_TRUE(lr->view_line.lock()->isHidden());
}

TEST_F(LeftRightContainer, TheFirstSplitScreenStateLaysTheTilesOutForTheCentresSize) {
  // Has to come before Enter(), since the window asks for its panels while it is being built.
  // panels.videoArea stays null in this test, so Applied() cannot be used.
  MeetingPanelFactory::setVideoAreaMaker(nullptr);  // the window's own video area
  auto ctrl = Enter();
  auto panel = std::dynamic_pointer_cast<VideoAreaPanel>(ctrl->viewCtrl_VideoArea);
  ASSERT_TRUE(panel);
  auto area = panel->area();
  // The first state after entering, with no resize following it, so the tiles have to be laid out
  // from the size the container gets in this very step.
  ctrl->meetingRoomWndStateChanged(State(3, 4));
  Turn();
  const NSRect centre = ctrl->view_MeetingArea->bounds();
  EXPECT_EQ(Frame(ctrl->viewCtrl_LayoutForLR->view()->frame()), Frame(centre));
  // The centre's width less the 250 points of the column beside it.
  EXPECT_EQ(int(area->view_VideoWidgetArea->frame().size.width), int(centre.size.width) - 250);
  // The model's rectangle is compared with the live view: one computed before the views had their
  // final size would differ here.
  EXPECT_EQ(Frame(area->data_SplitScreenModel->splitScreenRect), Frame(area->view_MultiVideoWidget->bounds()));
  EXPECT_EQ(Frame(area->view_MultiVideoWidget->frame()), Frame(area->view_VideoWidgetArea->bounds()))
      << "the tiles' region fills the area under the strip";
}

}  // namespace window_states_test
