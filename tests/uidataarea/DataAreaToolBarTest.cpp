// The data-area toolbars inside the real meeting window over the scripted room, whose
// role tables stand behind the real permission helpers and whose participant record
// says who the data sharer is: panel widths by rights, the deferred install of a new
// tool view, the meeting window's shared fixed flag, the whiteboard view's mirrors and
// button centres, the hosts' auto-hide on the virtual clock, and a replaced tool view
// that hears nothing more.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/RolePermissionEngine.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSValue.h"
#include "platform/main_loop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/UiFakes.h"
#include "tests/uidataarea/MeetingWindowTest.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"
#include "ui/dataarea/base/KQDataAreaToolBar.h"
#include "ui/dataarea/base/KQDataAreaToolBarHost.h"
#include "ui/dataarea/base/KQDesktopShareToolView.h"
#include "ui/dataarea/base/KQMediaShareToolView.h"
#include "ui/dataarea/base/KQVoteToolView.h"
#include "ui/dataarea/base/KQWhiteBoardToolView.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"

namespace data_area_toolbar_test {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;
using Names = std::set<std::string>;

// The participant whose data-sharer byte Enter varies. The tab strip takes the same id as int32_t,
// hence the casts at each addBUttonItem call.
constexpr uint32_t kLocal = 4001;
constexpr uint32_t kGuest = 4002;

// A host that records what its toolbar tells it.
class RecordingHost : public KQDataAreaToolBarDelegate {
 public:
  void stopShareBtnAction() override { calls.push_back("stop"); }
  void switchBtnAction() override { calls.push_back("switch"); }
  // Stored in the same list as "stop" and "switch", so comparing calls with {"mark YES"} also
  // proves that neither of the other two buttons reported.
  void markBtnAction(bool selected) override { calls.push_back(std::string("mark ") + (selected ? "YES" : "NO")); }
  void colorMenuBtnAction(double x) override { colourX.push_back(x); }
  void windowScaleBtnAction(double x) override { scaleX.push_back(x); }
  void fixedBtnAction(bool fixed) override { fixedStates.push_back(fixed); }
  std::vector<std::string> calls;
  std::vector<double> colourX, scaleX;
  // Kept as a list rather than a last value, so a test can tell one report from two. Tests clear
  // it just before the step they measure, because setting a delegate already adds an entry.
  std::vector<bool> fixedStates;
};

// Runs the main loop until nothing is queued. Tool views are installed on a later turn of that
// loop, so a test that skips this after setToolbarType still sees the previous view.
void Pump() { platform::ProcessMainLoop().RunUntilIdle(); }

// Looks up the expected title the way the UI does, so the checks don't depend on the wording. The
// result is dereferenced unchecked, so the key must exist.
std::string Text(const std::string& key) { return KQCommonString::getCommonStringByKey(key)->utf8(); }

// Each test calls Enter to build a room and window with chosen rights, then creates toolbars
// against them. Rights, the pin flag and the whiteboard count come from that shared window and
// room, which is why several toolbars in one test can affect each other.
class ToolBars : public testsupport::MeetingWindowTest {
 protected:
  void SetUp() override {
    MeetingWindowTest::SetUp();
    // Registered before Enter opens a window, so that the window's data area is the real
    // controller. Enter's dynamic cast to that class depends on it.
    MeetingServices::setDataAreaMaker([] { return KQViewMeetingDataAreaCtrl::make(); });
  }

  void TearDown() override {
    Leave();
    MeetingWindowTest::TearDown();
  }

  // Lets go in dependency order: toolbars first, then the window they read from, then the room
  // behind the window. The width test calls this after every row and TearDown calls it again, so
  // it has to work when everything is already gone.
  void Leave() {
    toolbars.clear();
    CloseWindow();
    room.reset();
  }

  // Both participants have the role "attendee", so the names are the rights of that role, while
  // dataSharer is set separately on the local participant (2 for the sharer, 0 otherwise). That
  // lets a test combine "shares without rights" and "has rights without sharing".
  void Enter(const Names& names, bool dataSharer) {
    room = std::make_unique<ScriptedMeetingRoom>(
        std::vector<ScriptedParticipant>{{kLocal, "me", "attendee", 2, 0, 1, {}, 0, uint8_t(dataSharer ? 2 : 0)},
                                         {kGuest, "guest", "attendee", 2, 0, 1, {}}},
        testsupport::ScriptedRoles{{"attendee", names}});
    // The room above must exist before the window starts its meeting. The window instance and its
    // data area are read only after Pump, once the queued start-up work has run.
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    Pump();
    window = KQWndMainFrameCtrl::instance();
    area = std::dynamic_pointer_cast<KQViewMeetingDataAreaCtrl>(window->viewCtrl_MeetingDataArea);
    ASSERT_TRUE(area);
    ASSERT_TRUE(RolePermissionManager::shared().shareHelper());
  }

  // A 410 x 40 toolbar of the type, its tool view installed.
  std::shared_ptr<KQDataAreaToolBar> Toolbar(uint64_t type, const std::shared_ptr<KQDataAreaToolBarDelegate>& d = nullptr) {
    // The frame comes first because the panel is centred in its width of 410. Pump installs the
    // tool view for the type, and the layout call then turns its constraints into the frames that
    // tests read.
    auto toolbar = KQDataAreaToolBar::init();
    toolbar->setFrame(NSMakeRect(0, 0, 410, 40));
    if (d) toolbar->setDelegate(d);
    toolbar->setToolbarType(type);
    Pump();
    toolbar->layoutSubtreeIfNeeded();
    // The fixture keeps the toolbar alive until Leave, so a test may write
    // Toolbar(type)->toolView() and drop the returned pointer.
    toolbars.push_back(toolbar);
    return toolbar;
  }

  // Changes the right in the engine before announcing it, so whoever re-reads its rights on the
  // notice finds the new value. With the order reversed, a view would refresh from the old rights.
  void SetRight(const char* permission, bool held) {
    auto& engine = *static_cast<RolePermissionEngine*>(room->container().m_pRolePermissionEngine);
    engine.UpdateRolePermissionByName("attendee", permission, held);
    window->OnRolePermissionNotify(NSMutableString::make("attendee"), NSMutableString::make(permission), held);
    Pump();
  }

  // Reads the laid-out frame, not the constraint, so after a change of rights the toolbar must be
  // laid out again before this is called.
  static double Width(const KQDataAreaToolBar& toolbar) { return toolbar.toolView()->frame().size.width; }

  // Declared before the window and room members, so it is destroyed after them. Its markTool.shown
  // stands for the mark tool window being open.
  testsupport::FakeMeetingServices services;
  // Must stay above homeWindow, which is constructed with its address.
  std::vector<std::string> log;
  testsupport::FakeHomeWindow homeWindow{&log};
  MainFrameClass frames;
  std::unique_ptr<ScriptedMeetingRoom> room;
  std::shared_ptr<KQWndMainFrameCtrl> window;
  std::shared_ptr<KQViewMeetingDataAreaCtrl> area;
  std::vector<std::shared_ptr<KQDataAreaToolBar>> toolbars;
};

TEST_F(ToolBars, PanelWidthsFollowTheDataSharerAndTheCloseOthersRights) {
  struct Row {
    uint64_t type;
    bool sharer;
    const char* held;  // "" for none
    double width;
    bool stopShown, colourShown;
  };
  // The stop button accounts for 90 points in every kind (82 to 172, 213 to 303) and the colour
  // button for 40 more (303 to 343). The stop button needs either sharing or the close-others
  // right of that kind; types 2 and 4 answer to the same right. The colour button appears for the
  // sharer, but not for someone who only holds the whiteboard right.
  const Row rows[] = {
      {2, true, "", 172, true, false},  {3, true, "", 172, true, false},  {4, true, "", 172, true, false},
      {2, false, "CloseOthersAppshare", 172, true, false},
      {3, false, "CloseOthersMediashare", 172, true, false},
      {4, false, "CloseOthersAppshare", 172, true, false},
      {2, false, "", 82, false, false}, {3, false, "", 82, false, false}, {4, false, "", 82, false, false},
      {2, false, "CloseOthersMediashare", 82, false, false},  // another kind's right
      {3, false, "CloseOthersAppshare", 82, false, false},
      {0, true, "", 343, true, true},   {0, false, "CloseOthersWhiteboard", 303, true, false},
      {0, false, "", 213, false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.type) + (row.sharer ? " sharer " : " attendee ") + row.held);
    Names names;
    // An empty string means no right at all, so nothing is inserted and the role gets an empty
    // set.
    if (*row.held) names.insert(row.held);
    Enter(names, row.sharer);
    auto toolbar = Toolbar(row.type);
    auto view = toolbar->toolView();
    EXPECT_EQ(Width(*toolbar), row.width);
    // The constraint is the width the view asks for and the frame above is what layout gave it.
    // Checking both catches a width that was set but never applied.
    EXPECT_EQ(view->widthConstraint()->constant, row.width);
    EXPECT_EQ(!view->stopShareBtn->isHidden(), row.stopShown);
    // Only the whiteboard view has a colour button, so colourShown isn't read for the other kinds.
    if (auto board = std::dynamic_pointer_cast<KQWhiteBoardToolView>(view)) {
      EXPECT_EQ(!board->backColorBtn->isHidden(), row.colourShown);
    }
    // The toolbar keeps the panel centred.
    EXPECT_EQ(view->frame().origin.x, (410 - row.width) / 2);
    // Each row needs its own room because sharer and rights are fixed when it is built. The old
    // window must be closed before the next Enter replaces the room under it.
    Leave();
  }
}

TEST_F(ToolBars, AGrantedRightShowsTheStopButtonAt10AndAWithdrawnOneHidesIt) {
  Enter({}, false);
  auto toolbar = Toolbar(KQDataAreaToolBar::kTypeDesktopShare);
  auto view = toolbar->toolView();
  ASSERT_TRUE(view->stopShareBtn->isHidden());
  ASSERT_EQ(Width(*toolbar), 82);
  // With the stop button hidden this is 16: the check below expects 108 after the grant and a
  // shift of 92.
  const double switchBefore = view->switchBtn->frame().origin.x;

  SetRight("CloseOthersAppshare", true);
  toolbar->layoutSubtreeIfNeeded();
  EXPECT_FALSE(view->stopShareBtn->isHidden());
  EXPECT_EQ(Width(*toolbar), 172);
  EXPECT_EQ(view->stopShareBtn->frame().origin.x, 10) << "not 8 as at creation";
  EXPECT_EQ(view->stopShareBtn->frame().size.width, 80);
  EXPECT_EQ(view->switchBtn->frame().origin.x, 10 + 80 + 18);
  // The panel grows by 90, yet the switch button moves by 92, because a stop button shown later
  // starts at 10 instead of 8.
  EXPECT_EQ(view->switchBtn->frame().origin.x - switchBefore, 90 + 2 - 0) << "the buttons after it move 2 right";

  SetRight("CloseOthersAppshare", false);
  toolbar->layoutSubtreeIfNeeded();
  EXPECT_TRUE(view->stopShareBtn->isHidden());
  EXPECT_EQ(Width(*toolbar), 82);
}

TEST_F(ToolBars, AStopButtonShownAtCreationSits8FromTheLeftEdge) {
  Enter({}, true);
  auto view = Toolbar(KQDataAreaToolBar::kTypeMediaShare)->toolView();
  EXPECT_EQ(view->stopShareBtn->frame().origin.x, 8);
  EXPECT_EQ(view->switchBtn->frame().origin.x, 8 + 80 + 18);
  // Works out at 144: stop button from 8 to 88, gap 18, switch button from 106 to 126, gap 18.
  EXPECT_EQ(view->fixedBtn->frame().origin.x, 8 + 80 + 18 + 20 + 18);
  auto vote = std::dynamic_pointer_cast<KQVoteToolView>(Toolbar(KQDataAreaToolBar::kTypeVote)->toolView());
  ASSERT_TRUE(vote && vote->lineView);
  EXPECT_EQ(vote->lineView->frame().origin.x, 8 + 80 + 18 + 20 + 9);
  // Works out at 145. The vote view puts a one-point line between two gaps of 9, so its fixed
  // button sits one point further right than the media view's.
  EXPECT_EQ(vote->fixedBtn->frame().origin.x, 8 + 80 + 18 + 20 + 9 + 1 + 9);
  EXPECT_EQ(vote->stopShareBtn->titleLab()->stringValue(), Text("StopVoting2")) << "its own stop title key";
}

TEST_F(ToolBars, SettersRightAfterANewTypeReachTheNewViewWhenTheMainQueueTurns) {
  Enter({}, true);
  auto toolbar = KQDataAreaToolBar::init();
  toolbar->setFrame(NSMakeRect(0, 0, 410, 40));
  // A new toolbar has its whiteboard view at once, without a turn of the main loop. Only later
  // type changes are deferred.
  auto first = toolbar->toolView();
  ASSERT_TRUE(std::dynamic_pointer_cast<KQWhiteBoardToolView>(first));
  toolbar->setToolbarType(KQDataAreaToolBar::kTypeWhiteBoard);
  Pump();
  EXPECT_EQ(toolbar->toolView(), first) << "the same type changes nothing";

  auto host = std::make_shared<RecordingHost>();
  // The three setters below run between the request for a new type and its installation. The
  // toolbar has to remember their values, as the view that should show them doesn't exist yet.
  toolbar->setToolbarType(KQDataAreaToolBar::kTypeDesktopShare);
  toolbar->setColorID(3);
  toolbar->setScaleTitle("150%");
  toolbar->setDelegate(host);
  EXPECT_EQ(toolbar->toolView(), first) << "installed one turn later";
  EXPECT_EQ(first->scaleTitle(), "150%") << "the outgoing view gets the setters meanwhile";
  // setDelegate has just made the outgoing view report its state. Clearing here leaves only the
  // report of the view that Pump installs.
  host->fixedStates.clear();
  Pump();
  auto desktop = std::dynamic_pointer_cast<KQDesktopShareToolView>(toolbar->toolView());
  ASSERT_TRUE(desktop);
  EXPECT_EQ(desktop->colorID(), 3);
  EXPECT_EQ(desktop->scaleTitle(), "150%");
  EXPECT_EQ(desktop->delegate(), host);
  EXPECT_EQ(host->fixedStates, std::vector<bool>{false}) << "the new view tells its host the fixed state";
  EXPECT_FALSE(first->superview());

  std::vector<std::string> logged;
  // The callback holds a reference to the local list, so it is taken off again before the list
  // goes out of scope. The size check then expects one line for the unknown type.
  SetUiLogCallback([&logged](const std::string& line) { logged.push_back(line); });
  toolbar->setToolbarType(7);
  Pump();
  SetUiLogCallback(nullptr);
  // The requested type is stored even though no view was built for it, so toolbarType and the
  // visible view can differ.
  EXPECT_EQ(toolbar->toolbarType(), 7u);
  EXPECT_EQ(toolbar->toolView(), desktop) << "an unknown type keeps the old view";
  EXPECT_EQ(logged.size(), 1u);

  toolbar->setToolbarType(KQDataAreaToolBar::kTypeDocument);
  Pump();
  EXPECT_EQ(toolbar->toolView(), desktop) << "no document maker registered: an unknown type";

  // The whiteboard view is built afresh here. Colour 3 and "150%" were set long before, so they
  // can only come from what the toolbar stored.
  toolbar->setToolbarType(KQDataAreaToolBar::kTypeWhiteBoard);
  Pump();
  auto board = std::dynamic_pointer_cast<KQWhiteBoardToolView>(toolbar->toolView());
  ASSERT_TRUE(board);
  EXPECT_EQ(board->backColorBtn->normalImageName(), "wb_color_lightblue") << "the stored colour reached it";
  EXPECT_EQ(board->windowScaleBtn->titleLab()->stringValue(), "150%");
}

TEST_F(ToolBars, TheSwitchButtonShows5UntilTheFirstCountThenTheStoredCount) {
  Enter({}, true);
  // Both tabs exist before the toolbar does, so the count of 2 can't come from a change notice.
  area->tabBar()->addBUttonItem("Board", kDataTypeWhiteBoard, 11, static_cast<int32_t>(kLocal));
  area->tabBar()->addBUttonItem("Board 2", kDataTypeWhiteBoard, 12, static_cast<int32_t>(kLocal));
  auto toolbar = KQDataAreaToolBar::init();
  EXPECT_EQ(toolbar->wbCount(), 2) << "read from the strip at set-up";
  EXPECT_EQ(toolbar->toolView()->switchBtn->titleLab()->stringValue(), "5") << "not passed to the first view";

  toolbar->setToolbarType(KQDataAreaToolBar::kTypeVote);
  Pump();
  EXPECT_EQ(toolbar->toolView()->switchBtn->titleLab()->stringValue(), "2") << "a later view shows the stored count at once";

  area->tabBar()->addBUttonItem("Board 3", kDataTypeWhiteBoard, 13, static_cast<int32_t>(kLocal));
  Pump();
  EXPECT_EQ(toolbar->wbCount(), 3);
  EXPECT_EQ(toolbar->toolView()->switchBtn->titleLab()->stringValue(), "3");

  // Posted with an empty dictionary: a missing count is taken as 0 and replaces the stored 3,
  // rather than being ignored.
  NSNotificationCenter::defaultCenter().postNotification(kNotificationWhiteBoardChange, NSMutableDictionary::make());
  Pump();
  EXPECT_EQ(toolbar->wbCount(), 0) << "no \"WhiteBoardCount\"";
  EXPECT_EQ(toolbar->toolView()->switchBtn->titleLab()->stringValue(), "0");
}

TEST_F(ToolBars, PressingFixedInOneTabPinsEveryToolbarAndTellsEveryHost) {
  Enter({}, true);
  auto boardHost = std::make_shared<RecordingHost>();
  auto screenHost = std::make_shared<RecordingHost>();
  auto board = Toolbar(KQDataAreaToolBar::kTypeWhiteBoard, boardHost);
  auto screen = Toolbar(KQDataAreaToolBar::kTypeDesktopShare, screenHost);
  ASSERT_EQ(screenHost->fixedStates.back(), false);
  boardHost->fixedStates.clear();
  screenHost->fixedStates.clear();

  // The click changes the flag on the window, and each view follows the resulting notice,
  // including the one that was pressed. That is why each host hears exactly one report.
  screen->toolView()->fixedBtn->performClick();
  Pump();
  EXPECT_TRUE(window->fixedSelectd);
  EXPECT_TRUE(board->toolView()->fixedBtn->isSelected());
  EXPECT_TRUE(screen->toolView()->fixedBtn->isSelected());
  EXPECT_EQ(board->toolView()->fixedBtn->normalImageName(), "ctrlbar_fixed_focus");
  EXPECT_EQ(boardHost->fixedStates, std::vector<bool>{true});
  EXPECT_EQ(screenHost->fixedStates, std::vector<bool>{true}) << "once: the pressed view too, through the notice";

  auto late = std::make_shared<RecordingHost>();
  auto media = Toolbar(KQDataAreaToolBar::kTypeMediaShare, late);
  EXPECT_TRUE(media->toolView()->fixedBtn->isSelected()) << "a new view reads the window's flag";
  EXPECT_EQ(late->fixedStates.back(), true);
  auto another = std::make_shared<RecordingHost>();
  media->setDelegate(another);
  EXPECT_EQ(another->fixedStates, std::vector<bool>{true}) << "setDelegate: reports the state at once";

  // Unpins from a different toolbar than the one that pinned, which shows that the flag belongs to
  // the window and not to a view.
  board->toolView()->fixedBtn->performClick();
  Pump();
  EXPECT_FALSE(window->fixedSelectd);
  EXPECT_FALSE(media->toolView()->fixedBtn->isSelected());
  EXPECT_EQ(screenHost->fixedStates.back(), false);
}

TEST_F(ToolBars, TheMarkButtonMirrorsTheMarkToolWindowInEveryWhiteboardToolbar) {
  Enter({"Whiteboard", "MarkWhiteboard"}, true);
  auto host = std::make_shared<RecordingHost>();
  auto one = Toolbar(KQDataAreaToolBar::kTypeWhiteBoard, host);
  auto two = Toolbar(KQDataAreaToolBar::kTypeWhiteBoard);
  // The cast is unchecked, so pass only toolbars of the whiteboard type whose view is already
  // installed.
  auto mark = [](const std::shared_ptr<KQDataAreaToolBar>& t) {
    return std::static_pointer_cast<KQWhiteBoardToolView>(t->toolView())->markBtn;
  };
  EXPECT_TRUE(mark(one)->isEnabled());
  // Set before posting: the notice carries no state, and the same one serves for showing and
  // hiding, so the views must ask the mark tool itself.
  services.markTool.shown = true;
  NSNotificationCenter::defaultCenter().postNotification(kNotificationShowMarkBtn);
  Pump();
  EXPECT_TRUE(mark(one)->isSelected());
  EXPECT_TRUE(mark(two)->isSelected());
  services.markTool.shown = false;
  NSNotificationCenter::defaultCenter().postNotification(kNotificationShowMarkBtn);
  Pump();
  EXPECT_FALSE(mark(one)->isSelected());
  EXPECT_FALSE(mark(two)->isSelected());

  mark(one)->performClick();
  EXPECT_EQ(host->calls, std::vector<std::string>{"mark YES"});
  // No notice is posted this time, so the third toolbar can only learn the state by reading it
  // when its view is created.
  services.markTool.shown = true;
  auto three = Toolbar(KQDataAreaToolBar::kTypeWhiteBoard);
  EXPECT_TRUE(mark(three)->isSelected()) << "a new view starts from the window's state";
}

TEST_F(ToolBars, WithoutTheMarkingRightTheMarkButtonIsDisabledUntilAGrant) {
  Enter({"Whiteboard"}, true);
  auto host = std::make_shared<RecordingHost>();
  auto toolbar = Toolbar(KQDataAreaToolBar::kTypeWhiteBoard, host);
  auto board = std::static_pointer_cast<KQWhiteBoardToolView>(toolbar->toolView());
  EXPECT_FALSE(board->markBtn->isEnabled());
  EXPECT_TRUE(board->markBtn->isDisable());
  ASSERT_TRUE(board->markBtn->backgroundImageView()->image());
  EXPECT_EQ(board->markBtn->backgroundImageView()->image()->name(), "ctrlbar_marking_disable");
  // Called directly instead of through a click, so the action itself must refuse without the
  // right, not just the disabled button.
  board->markBtnAction();
  EXPECT_FALSE(board->markBtn->isSelected()) << "cannot be toggled";
  EXPECT_TRUE(host->calls.empty());

  SetRight("MarkWhiteboard", true);
  EXPECT_TRUE(board->markBtn->isEnabled());
  EXPECT_FALSE(board->markBtn->isDisable());
  EXPECT_EQ(board->markBtn->backgroundImageView()->image()->name(), "ctrlbar_marking");
  EXPECT_EQ(toolbar->toolView(), board) << "no rebuild";
}

TEST_F(ToolBars, ColourIdsChooseTheirPicturesAndTheMenuButtonsReportTheirCentres) {
  Enter({}, true);
  auto host = std::make_shared<RecordingHost>();
  auto toolbar = Toolbar(KQDataAreaToolBar::kTypeWhiteBoard, host);
  auto board = std::static_pointer_cast<KQWhiteBoardToolView>(toolbar->toolView());
  EXPECT_EQ(board->backColorBtn->normalImageName(), "wb_color_white") << "white at creation";
  // The position in this array is the colour id, so id 3 is lightblue.
  const char* names[] = {"white", "lightgreen", "lightyellow", "lightblue", "pink", "black"};
  for (int id = 0; id < 6; ++id) {
    SCOPED_TRACE(id);
    toolbar->setColorID(id);
    const std::string name = std::string("wb_color_") + names[id];
    EXPECT_EQ(board->backColorBtn->normalImageName(), name);
    EXPECT_EQ(board->backColorBtn->pressImageName(), name + "_press");
    EXPECT_EQ(board->backColorBtn->enteredImageName(), name + "_hot");
  }
  // The id is stored, but the picture stays at black, the last one the loop above set with id 5.
  toolbar->setColorID(7);
  EXPECT_EQ(board->colorID(), 7);
  EXPECT_EQ(board->backColorBtn->normalImageName(), "wb_color_black") << "7 changes no picture";

  EXPECT_EQ(board->windowScaleBtn->titleLab()->stringValue(), Text("vncView_ScaleMenu_Auto"));
  toolbar->setScaleTitle("75%");
  EXPECT_EQ(board->windowScaleBtn->titleLab()->stringValue(), "75%");

  board->backColorBtn->performClick();
  board->windowScaleBtn->performClick();
  // The panel is 343 wide for a data sharer, so it starts at 33.5. The reported centres are in the
  // toolbar's coordinates: 33.5 + 184 + 10 = 227.5 for colour and 33.5 + 225 + 33 = 291.5 for
  // scale.
  const double panelLeft = (410 - 343) / 2.0;
  // stop 8+80, switch 15+20, line 10+1, mark 10+20, colour 20+20, line 10+1, scale 10+66: 184 and 225
  ASSERT_EQ(host->colourX.size(), 1u);
  EXPECT_EQ(host->colourX[0], panelLeft + 184 + 10);
  ASSERT_EQ(host->scaleX.size(), 1u);
  EXPECT_EQ(host->scaleX[0], panelLeft + 225 + 33);
}

// Adds an 800 x 500 view with a toolbar host on top of the room. The tests feed it pointer
// positions and move the virtual clock with NSRunLoop::advance, so three seconds pass without
// waiting.
class AutoHide : public ToolBars {
 protected:
  void Host() {
    Enter({}, true);
    tabView = NSView::make(NSMakeRect(0, 0, 800, 500));
    // There is no item controller here, since these tests never stop the share. The toolbar is 410
    // x 40 and sits 20 above the bottom edge; centring puts it at (800 - 410) / 2 = 195.
    tabHost = KQDataAreaToolBarHost::make(nullptr, tabView, {KQDataAreaToolBar::kTypeDesktopShare, {410, 40}, 20});
    Pump();
    toolbar = tabHost->toolbarView();
  }
  std::shared_ptr<NSView> tabView;
  std::shared_ptr<KQDataAreaToolBarHost> tabHost;
  std::shared_ptr<KQDataAreaToolBar> toolbar;
};

TEST_F(AutoHide, TheToolbarSitsCentredAboveTheBottomWithTheTrackingAreaOverTheView) {
  Host();
  EXPECT_EQ(toolbar->frame(), NSMakeRect(195, 20, 410, 40));
  ASSERT_TRUE(tabHost->trackingArea());
  EXPECT_EQ(tabHost->trackingArea()->options(), 131u);
  EXPECT_EQ(tabHost->trackingArea()->rect(), tabView->bounds());
  toolbar->updateTrackingAreas();
  ASSERT_EQ(toolbar->trackingAreas().size(), 1u);
  EXPECT_EQ(toolbar->trackingAreas()[0]->options(), 163u);
  toolbar->toolView()->updateTrackingAreas();
  ASSERT_EQ(toolbar->toolView()->trackingAreas().size(), 1u);
  EXPECT_EQ(toolbar->toolView()->trackingAreas()[0]->options(), 167u);
}

TEST_F(AutoHide, AMoveAboveTheBandHidesItThreeSecondsLaterWithOneTimer) {
  Host();
  // Creation already starts a hide timer. Moving into the band first means the timer examined
  // below was started by the next move.
  tabHost->pointerMovedTo({300, 50});  // in the band: the creation's timer goes
  EXPECT_FALSE(tabHost->hiddenToolBarTimer());
  // The band reaches up to and including 100, so 101 is the lowest whole height that starts the
  // timer.
  tabHost->pointerMovedTo({300, 101});
  auto timer = tabHost->hiddenToolBarTimer();
  ASSERT_TRUE(timer);
  NSRunLoop::advance(2'000);
  tabHost->pointerMovedTo({300, 300});
  EXPECT_EQ(tabHost->hiddenToolBarTimer(), timer) << "no second timer";
  // 2,000 + 999 = 2,999 ms since the timer started, one short of firing. If the move at 2,000 had
  // restarted it, the next millisecond would not hide the toolbar.
  NSRunLoop::advance(999);
  EXPECT_FALSE(toolbar->isHidden());
  NSRunLoop::advance(1);
  EXPECT_TRUE(toolbar->isHidden()) << "3 s after the first move, not the last";
  EXPECT_FALSE(tabHost->hiddenToolBarTimer());

  tabHost->pointerMovedTo({300, 100});
  EXPECT_FALSE(toolbar->isHidden()) << "100 points up is still the band";
  tabHost->pointerMovedTo({300, 200});
  tabHost->pointerMovedTo({300, 10});
  EXPECT_FALSE(tabHost->hiddenToolBarTimer()) << "the band cancels the timer";
  // Longer than the three-second delay, so a timer that was merely forgotten and not cancelled
  // would have hidden the toolbar by now.
  NSRunLoop::advance(5'000);
  EXPECT_FALSE(toolbar->isHidden());
}

TEST_F(AutoHide, PinnedNothingHidesAndUnpinningHidesThreeSecondsLater) {
  Host();
  // Clears the timer from creation, so the absence of one below is due to the pin, and unpinning
  // later really starts from no timer.
  tabHost->pointerMovedTo({300, 10});
  toolbar->toolView()->fixedBtn->performClick();
  Pump();
  EXPECT_TRUE(tabHost->isFixed());
  // Above the band, where an unpinned toolbar would start its timer.
  tabHost->pointerMovedTo({300, 400});
  EXPECT_FALSE(tabHost->hiddenToolBarTimer());
  NSRunLoop::advance(10'000);
  EXPECT_FALSE(toolbar->isHidden());

  toolbar->toolView()->fixedBtn->performClick();
  Pump();
  EXPECT_FALSE(tabHost->isFixed());
  ASSERT_TRUE(tabHost->hiddenToolBarTimer()) << "unpinning with no timer starts one";
  NSRunLoop::advance(3'000);
  EXPECT_TRUE(toolbar->isHidden());
}

TEST_F(AutoHide, PinningShowsAHiddenToolbarAndDropsItsTimer) {
  Host();
  tabHost->pointerMovedTo({300, 10});
  tabHost->pointerMovedTo({300, 400});
  NSRunLoop::advance(3'000);
  ASSERT_TRUE(toolbar->isHidden());
  tabHost->pointerMovedTo({300, 400});
  toolbar->toolView()->fixedBtn->performClick();
  Pump();
  EXPECT_FALSE(toolbar->isHidden());
  EXPECT_FALSE(tabHost->hiddenToolBarTimer());
  // The pin flag is kept on the window rather than the toolbar, so it is put back by hand after a
  // test that ends pinned.
  window->fixedSelectd = false;
}

TEST_F(ToolBars, StopGoesThroughTheTabsClosePath) {
  Enter({}, true);
  auto tab = area->tabBar()->addBUttonItem("Board", kDataTypeWhiteBoard, 11, static_cast<int32_t>(kLocal));
  auto ctrl = std::make_shared<KQViewMeetingDataItemCtrl>();
  // The host learns which tab it serves through this controller, and the tab item is what the stop
  // button ends up closing.
  ctrl->setItem(tab);
  auto tabView = NSView::make(NSMakeRect(0, 0, 800, 500));
  auto host = KQDataAreaToolBarHost::make(ctrl, tabView, {KQDataAreaToolBar::kTypeDesktopShare, {410, 40}, 20});
  Pump();
  bool asked = false;
  // Stands in for the tab strip's delegate. The close question writes through the pointer to the
  // test's local flag and returns true in the same expression.
  struct Spy : KQWidghtButtonArrayBarDelegate {
    bool* asked;
    bool onTabItemWillChanged(const std::shared_ptr<KQWidgetButtonArrayItem>&) override { return true; }
    void onTabItemDidChanged(int64_t, int64_t) override {}
    bool onTabItemWillClosed(const std::shared_ptr<KQWidgetButtonArrayItem>&) override { return *asked = true; }
    void onTabItemDidClosed(int64_t) override {}
  };
  auto spy = std::make_shared<Spy>();
  spy->asked = &asked;
  auto strip = area->tabBar()->buttonArrayBar();
  // The real delegate is kept and put back straight after the click, so the spy isn't asked about
  // anything that happens while the window closes.
  auto before = strip->delegate_TabBar();
  strip->setDelegate_TabBar(spy);
  host->toolbarView()->toolView()->stopShareBtn->performClick();
  strip->setDelegate_TabBar(before);
  EXPECT_TRUE(asked) << "closedAction of the tab item";
}

TEST_F(ToolBars, AReplacedToolViewHearsNoLaterNotification) {
  Enter({}, false);
  auto host = std::make_shared<RecordingHost>();
  auto toolbar = Toolbar(KQDataAreaToolBar::kTypeDesktopShare, host);
  // Holding this pointer keeps the old view alive after its replacement. Otherwise it would be
  // destroyed and its silence would prove nothing about its observers.
  auto old = toolbar->toolView();
  toolbar->setToolbarType(KQDataAreaToolBar::kTypeMediaShare);
  Pump();
  ASSERT_NE(toolbar->toolView(), old);
  ASSERT_TRUE(old->stopShareBtn->isHidden());
  host->fixedStates.clear();

  // Kept alive by someone else, the old view must stay deaf.
  SetRight("CloseOthersAppshare", true);
  // This is the right that shows the stop button on a desktop-share view, so a view still
  // listening would have changed here.
  EXPECT_TRUE(old->stopShareBtn->isHidden()) << "its permission observers were taken back";
  toolbar->toolView()->fixedBtn->performClick();
  Pump();
  // The old view was given the same host, so a second report from it would make this list two
  // entries long.
  EXPECT_EQ(host->fixedStates, std::vector<bool>{true}) << "only the installed view reports";
  EXPECT_FALSE(old->fixedBtn->isSelected());
  window->fixedSelectd = false;
}

}  // namespace data_area_toolbar_test
