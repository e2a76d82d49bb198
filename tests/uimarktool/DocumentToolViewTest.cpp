// The shared document's tool view inside the real meeting window over the scripted
// room, whose role tables stand behind the real permission helpers: its page list and
// page buttons, the stop button by rights, the board count, the zoom button's centre,
// a host without a method, the pin shared by every tool view, and the mark button
// following the real palette.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/RolePermissionEngine.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/main_loop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/UiFakes.h"
#include "tests/uidataarea/MeetingWindowTest.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"
#include "ui/dataarea/base/KQDataAreaToolBar.h"
#include "ui/dataarea/base/KQWhiteBoardToolView.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/widgets/BLImageView.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/whiteboard/marktool/KQMarkToolWhiteBoardCtrl.h"
#include "ui/whiteboard/toolbars/KQDocumentToolView.h"

namespace document_toolbar_test {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;
using Names = std::set<std::string>;
using Method = KQDataAreaToolBarDelegate::Method;

constexpr uint32_t kLocal = 4001;
const Names kAll = {"Whiteboard", "MarkWhiteboard", "WhiteboardTurnPage", "CloseOthersWhiteboard"};

// A host recording what its tool view tells it; it may lack methods.
class RecordingHost : public KQDataAreaToolBarDelegate {
 public:
  // A method counts as answered until a test puts it in missing, so a fresh host answers whatever
  // it is asked about.
  bool respondsTo(Method method) const override { return !missing.count(method); }
  void stopShareBtnAction() override { calls.push_back("stop"); }
  void switchBtnAction() override { calls.push_back("switch"); }
  void markBtnAction(bool selected) override { calls.push_back(std::string("mark ") + (selected ? "YES" : "NO")); }
  // The cast cuts off the fraction, so an expected centre has to be cut the same way before
  // comparing.
  void windowScaleBtnAction(double x) override { calls.push_back("scale " + std::to_string(int(x))); }
  // Kept apart from calls because the pin state is also sent when the delegate is set, which would
  // otherwise add entries to the ordered list of clicks.
  void fixedBtnAction(bool fixed) override { fixedStates.push_back(fixed); }
  void previousBtnAction() override { calls.push_back("previous"); }
  void nextBtnAction() override { calls.push_back("next"); }
  void didChangePage(long page) override { calls.push_back("page " + std::to_string(page)); }
  std::set<Method> missing;
  std::vector<std::string> calls;
  std::vector<bool> fixedStates;
};

// Runs the main loop's queued work to the end, so that an assertion after it sees the effect of
// posted notices.
void Pump() { platform::ProcessMainLoop().RunUntilIdle(); }

// Gives an empty string when the button has no background view or the view has no image, so a
// missing picture fails as a name mismatch instead of crashing.
std::string Shown(const std::shared_ptr<KQXImageButton>& button) {
  auto image = button->backgroundImageView() ? button->backgroundImageView()->image() : nullptr;
  return image ? image->name() : "";
}

class DocumentBar : public testsupport::MeetingWindowTest {
 protected:
  // The makers and the palette are registered before a test calls Enter, because the window and
  // its toolbars are built from them. The palette is handed over as a raw pointer; the fixture's
  // shared pointer is held alongside it.
  void SetUp() override {
    MeetingWindowTest::SetUp();
    MeetingServices::setDataAreaMaker([] { return KQViewMeetingDataAreaCtrl::make(); });
    KQDocumentToolView::registerWithToolBar();
    palette = KQMarkToolWhiteBoardCtrl::shareInstance();
    MeetingServices::setMarkToolWhiteBoard(palette.get());
  }

  // Takes things down in the reverse of the order they were built: toolbars, then the window, then
  // the room behind it. The palette is the shared instance and outlives the test, so it is closed
  // here to keep its shown state from reaching the next one.
  void TearDown() override {
    palette->closeWindow();
    toolbars.clear();
    CloseWindow();
    room.reset();
    KQDataAreaToolBar::setDocumentToolViewMaker(nullptr);
    MeetingWindowTest::TearDown();
  }

  // Enters a meeting as one local attendee whose role holds just the given rights. The
  // participant's last field is 2 for a data sharer and 0 otherwise. The room must exist before
  // the frame starts the meeting, and the window is fetched after the loop has settled.
  void Enter(const Names& names, bool dataSharer = false) {
    room = std::make_unique<ScriptedMeetingRoom>(
        std::vector<ScriptedParticipant>{{kLocal, "me", "attendee", 2, 0, 1, {}, 0, uint8_t(dataSharer ? 2 : 0)}},
        testsupport::ScriptedRoles{{"attendee", names}});
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    Pump();
    window = KQWndMainFrameCtrl::instance();
  }

  // The delegate goes in before the type, so the host is already in place when the type selects
  // the tool view. Layout is forced after the pump because tests read frames straight away.
  std::shared_ptr<KQDataAreaToolBar> Toolbar(uint64_t type, const std::shared_ptr<KQDataAreaToolBarDelegate>& d = nullptr) {
    auto toolbar = KQDataAreaToolBar::init();
    toolbar->setFrame(NSMakeRect(0, 0, 500, 40));
    if (d) toolbar->setDelegate(d);
    toolbar->setToolbarType(type);
    Pump();
    toolbar->layoutSubtreeIfNeeded();
    // Document() hands back just the inner view, so this list is what keeps its toolbar alive for
    // the rest of the test.
    toolbars.push_back(toolbar);
    return toolbar;
  }

  std::shared_ptr<KQDocumentToolView> Document(const std::shared_ptr<KQDataAreaToolBarDelegate>& d = nullptr) {
    auto view = std::dynamic_pointer_cast<KQDocumentToolView>(Toolbar(KQDataAreaToolBar::kTypeDocument, d)->toolView());
    // A function that returns a value cannot use ASSERT_TRUE, so a wrong type is reported here and
    // the null pointer still goes back to the caller.
    EXPECT_TRUE(view) << "type 1 makes the document tool view";
    return view;
  }

  // Changes the engine's table first and sends the notice second, so a control that asks for its
  // right on the notice finds the new value. Reversed, it would read the old one.
  void SetRight(const char* permission, bool held) {
    auto& engine = *static_cast<RolePermissionEngine*>(room->container().m_pRolePermissionEngine);
    engine.UpdateRolePermissionByName("attendee", permission, held);
    window->OnRolePermissionNotify(NSMutableString::make("attendee"), NSMutableString::make(permission), held);
    Pump();
  }

  testsupport::FakeMeetingServices services;
  // Declared before homeWindow, which is constructed with its address.
  std::vector<std::string> log;
  testsupport::FakeHomeWindow homeWindow{&log};
  MainFrameClass frames;
  std::unique_ptr<ScriptedMeetingRoom> room;
  std::shared_ptr<KQWndMainFrameCtrl> window;
  std::shared_ptr<KQMarkToolWhiteBoardCtrl> palette;
  std::vector<std::shared_ptr<KQDataAreaToolBar>> toolbars;
};

TEST_F(DocumentBar, ThePageListRunsFromTheLastPageAndPicksTheCurrentOne) {
  Enter(kAll, true);
  auto view = Document();
  // Each item's tag is its page number, while its index counts from the end: with 3 pages, index 0
  // is page 3 and index 2 is page 1.
  view->setTotalPage(3);
  std::vector<std::string> titles;
  std::vector<long> tags;
  for (const auto& item : view->pagePopBtn->menu()->itemArray()) {
    titles.push_back(item->title());
    tags.push_back(item->tag());
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_EQ(tags, (std::vector<long>{3, 2, 1}));
  struct Row {
    int32_t current;
    long selected;
    bool previous, next;
  } rows[] = {{0, 1, false, true}, {1, 1, false, true}, {2, 2, true, true}, {3, 3, true, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.current);
    view->setCurrentPage(row.current);
    ASSERT_TRUE(view->pagePopBtn->selectedItem());
    EXPECT_EQ(view->pagePopBtn->selectedItem()->tag(), row.selected);
    EXPECT_EQ(view->previousBtn->isEnabled(), row.previous);
    EXPECT_EQ(view->nextBtn->isEnabled(), row.next);
    EXPECT_EQ(Shown(view->previousBtn), row.previous ? "ctrlbar_previous" : "ctrlbar_previous_disable");
    EXPECT_EQ(Shown(view->nextBtn), row.next ? "ctrlbar_next" : "ctrlbar_next_disable");
  }
  // A current page set before the list exists holds once the list is built.
  view->setCurrentPage(2);
  view->setTotalPage(4);
  EXPECT_EQ(view->pagePopBtn->selectedItem()->tag(), 2);
  EXPECT_EQ(view->pagePopBtn->menu()->numberOfItems(), 4);
  // No pages must empty the list as well as clear the selection; leftover items would still offer
  // pages to pick.
  view->setTotalPage(0);
  EXPECT_EQ(view->pagePopBtn->menu()->numberOfItems(), 0);
  EXPECT_FALSE(view->pagePopBtn->selectedItem());
}

TEST_F(DocumentBar, WithoutThePageRightThePageControlsStayDisabled) {
  Enter({"Whiteboard"}, true);
  auto view = Document();
  view->setTotalPage(3);
  // Page 2 of 3 would enable both arrows, so their disabled state below can come only from the
  // missing right.
  view->setCurrentPage(2);
  EXPECT_FALSE(view->previousBtn->isEnabled());
  EXPECT_FALSE(view->nextBtn->isEnabled());
  EXPECT_FALSE(view->pagePopBtn->isEnabled());
  EXPECT_EQ(Shown(view->nextBtn), "ctrlbar_next_disable");
  EXPECT_FALSE(view->markBtn->isEnabled()) << "nor the marking right";
  EXPECT_EQ(Shown(view->markBtn), "ctrlbar_marking_disable");
  // The right arrives while the view is alive, and the same buttons must come on without the page
  // being set again.
  SetRight("WhiteboardTurnPage", true);
  EXPECT_TRUE(view->previousBtn->isEnabled());
  EXPECT_TRUE(view->nextBtn->isEnabled());
  EXPECT_TRUE(view->pagePopBtn->isEnabled());
}

TEST_F(DocumentBar, TheStopButtonFollowsTheCloseOthersRightAndTheDataSharer) {
  struct Row {
    const char* what;
    Names names;
    bool sharer;
    // Either being the sharer or holding the right shows the stop button at width 420; with
    // neither it is hidden and the view is 90 narrower. The width therefore also serves as the
    // expected hidden state below.
    double width;
  } rows[] = {{"data sharer", {"Whiteboard"}, true, 420},
              {"close-others right", {"Whiteboard", "CloseOthersWhiteboard"}, false, 420},
              {"neither", {"Whiteboard"}, false, 330}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Enter(row.names, row.sharer);
    auto view = Document();
    EXPECT_EQ(view->frame().size.width, row.width);
    EXPECT_EQ(view->widthConstraint()->constant, row.width);
    EXPECT_EQ(view->stopShareBtn->isHidden(), row.width == 330);
    if (!row.sharer && row.width == 330) {
      const double switchBefore = view->switchBtn->frame().origin.x;
      SetRight("CloseOthersWhiteboard", true);
      // The constraints have changed but frames move at layout, so it is forced before any
      // position is read.
      view->superview()->layoutSubtreeIfNeeded();
      EXPECT_FALSE(view->stopShareBtn->isHidden());
      EXPECT_EQ(view->frame().size.width, 420);
      EXPECT_EQ(view->stopShareBtn->frame().origin.x, 10) << "10 once shown again, 8 at creation";
      // The 92 is the 90 the view gained plus the 2 by which the stop button now starts further
      // right, at 10 instead of 8.
      EXPECT_EQ(view->switchBtn->frame().origin.x - switchBefore, 92);
      view->setStopShareBtnHidden(true);
      // If the second hide took off another 90, the width would end at 240 instead of 330.
      view->setStopShareBtnHidden(true);
      EXPECT_EQ(view->frame().size.width, 330) << "two hides narrow once";
    }
    // TearDown runs once per test, not per row, so the loop clears its own meeting away before the
    // next Enter, in the same order.
    toolbars.clear();
    CloseWindow();
    room.reset();
  }
}

TEST_F(DocumentBar, ElementsSitAtTheirGapsAndSizes) {
  Enter(kAll, true);
  auto view = Document();
  struct Row {
    std::shared_ptr<NSView> element;
    // Each x is the previous element's x and width plus the gap, written out so that a changed gap
    // shows where it is. For example, the mark button is at 103 + 20 + 10 + 1 + 10 = 144. The last
    // button ends at 389 + 20 = 409, inside the width of 420.
    double x, width, height;
  } rows[] = {
      {view->stopShareBtn, 8, 80, 24},
      {view->switchBtn, 8 + 80 + 15, 20, 20},
      {view->markBtn, 103 + 20 + 10 + 1 + 10, 20, 20},
      {view->previousBtn, 144 + 20 + 10 + 1 + 12, 13, 16},
      {view->pagePopBtn, 187 + 13 + 8, 50, 24},
      {view->nextBtn, 208 + 50 + 8, 13, 16},
      {view->windowScaleBtn, 266 + 13 + 12 + 1 + 10, 66, 24},
      {view->fixedBtn, 302 + 66 + 10 + 1 + 10, 20, 20},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.x);
    EXPECT_EQ(row.element->frame().origin.x, row.x);
    EXPECT_EQ(row.element->frame().size.width, row.width);
    // The bar is 40 high, so heights of 24, 20 and 16 give y values of 8, 10 and 12.
    EXPECT_EQ(row.element->frame().origin.y, (40 - row.height) / 2) << "centred";
  }
  EXPECT_EQ(view->windowScaleBtn->titleLab()->stringValue(), KQCommonString::getCommonStringByKey("vncView_ScaleMenu_Auto")->utf8());
}

TEST_F(DocumentBar, ActionsReachTheHostOnlyWhenItAnswers) {
  Enter(kAll, true);
  auto host = std::make_shared<RecordingHost>();
  auto toolbar = Toolbar(KQDataAreaToolBar::kTypeDocument, host);
  auto view = std::dynamic_pointer_cast<KQDocumentToolView>(toolbar->toolView());
  ASSERT_TRUE(view);
  toolbar->setWbCount(12);
  view->setWbCount(12);
  EXPECT_EQ(view->switchBtn->titleLab()->stringValue(), "12");
  view->setTotalPage(3);
  view->setCurrentPage(2);
  // Drops whatever the set-up calls may have reported, so the list below holds the clicks alone.
  host->calls.clear();
  view->stopShareBtn->performClick();
  view->switchBtn->performClick();
  view->nextBtn->performClick();
  view->previousBtn->performClick();
  view->windowScaleBtn->performClick();
  auto item = view->pagePopBtn->menu()->itemArray()[0];  // page 3
  // Sends the item's own action with the item as sender, as a pick from the open menu would, since
  // the page is read from the sender.
  NSApplication::shared()->sendAction(item->action(), item->target(), item);
  // The host gets the button's centre, x plus half the width, in the toolbar's coordinates. The
  // expected value is therefore converted from the view's own system first.
  const NSRect zoom = view->convertRectToView(view->windowScaleBtn->frame(), toolbar.get());
  EXPECT_EQ(host->calls, (std::vector<std::string>{"stop", "switch", "next", "previous",
                                                   "scale " + std::to_string(int(zoom.origin.x + zoom.size.width / 2)), "page 3"}));
  EXPECT_EQ(view->currentPage(), 3);
  EXPECT_FALSE(view->nextBtn->isEnabled()) << "the last page";
  // Shows that the two coordinate systems really differ here; otherwise an unconverted value would
  // pass the check above as well.
  EXPECT_GT(zoom.origin.x, view->windowScaleBtn->frame().origin.x) << "in the toolbar's coordinates, not the view's";

  // The methods are withdrawn from a host that is already attached, so the view has to ask at the
  // time of the action and not rely on an answer remembered from setDelegate.
  host->missing = {Method::kDidChangePage, Method::kWindowScale, Method::kNext};
  host->calls.clear();
  // Index 2 is page 1, so a page change that slipped through would show as currentPage 1 instead
  // of 3.
  NSApplication::shared()->sendAction(view->pagePopBtn->menu()->itemArray()[2]->action(), view, view->pagePopBtn->menu()->itemArray()[2]);
  view->windowScaleBtn->performClick();
  view->nextBtn->performClick();
  EXPECT_TRUE(host->calls.empty());
  EXPECT_EQ(view->currentPage(), 3) << "a host without didChangePage: nothing changes";
}

TEST_F(DocumentBar, ThePinPressedInOneToolViewReachesEveryOneAndTheWindow) {
  Enter(kAll, true);
  auto docHost = std::make_shared<RecordingHost>();
  auto boardHost = std::make_shared<RecordingHost>();
  auto doc = Toolbar(KQDataAreaToolBar::kTypeDocument, docHost);
  auto board = Toolbar(KQDataAreaToolBar::kTypeWhiteBoard, boardHost);
  ASSERT_EQ(docHost->fixedStates.back(), false) << "told at once when the delegate is set";
  // The first report made on attaching is dropped, so the lists below count the presses alone.
  docHost->fixedStates.clear();
  boardHost->fixedStates.clear();
  doc->toolView()->fixedBtn->performClick();
  Pump();
  EXPECT_TRUE(window->fixedSelectd);
  EXPECT_TRUE(board->toolView()->fixedBtn->isSelected());
  EXPECT_TRUE(doc->toolView()->fixedBtn->isSelected());
  // Exactly one entry: the host of the pressed view must not hear once from the click and again
  // from the shared notice.
  EXPECT_EQ(docHost->fixedStates, std::vector<bool>{true});
  EXPECT_EQ(boardHost->fixedStates, std::vector<bool>{true});
  // Released from the other view, to show that the state belongs to the window and not to the view
  // where it was pressed.
  board->toolView()->fixedBtn->performClick();
  Pump();
  EXPECT_FALSE(window->fixedSelectd);
  EXPECT_FALSE(doc->toolView()->fixedBtn->isSelected());
  EXPECT_EQ(docHost->fixedStates, (std::vector<bool>{true, false}));
}

TEST_F(DocumentBar, TheMarkButtonFollowsThePaletteAndHidingKeepsItSelected) {
  Enter(kAll, true);
  auto host = std::make_shared<RecordingHost>();
  auto view = Document(host);
  auto board = std::dynamic_pointer_cast<KQWhiteBoardToolView>(Toolbar(KQDataAreaToolBar::kTypeWhiteBoard)->toolView());
  ASSERT_TRUE(board);
  // Starts from a known state, since the palette is shared by the whole process and either button
  // could otherwise begin selected.
  palette->closeWindow();
  Pump();
  EXPECT_FALSE(view->markBtn->isSelected());
  EXPECT_FALSE(board->markBtn->isSelected());
  palette->showWindow();
  Pump();
  EXPECT_TRUE(view->markBtn->isSelected());
  EXPECT_TRUE(board->markBtn->isSelected());
  EXPECT_EQ(Shown(view->markBtn), "ctrlbar_marking_focus");
  // Hiding differs from closing: the palette leaves the screen but stays wanted, and the buttons
  // follow the wish, not the visibility.
  palette->hiddenWindow();
  Pump();
  EXPECT_TRUE(view->markBtn->isSelected()) << "hidden, still wanted";
  EXPECT_TRUE(board->markBtn->isSelected());
  // The button toggles itself and tells the host; the palette's notice settles it.
  host->calls.clear();
  view->markBtn->performClick();
  // The recording host does nothing with the call, so the palette is untouched and the button's
  // own toggle is seen by itself. The notice from showWindow then selects it again.
  EXPECT_EQ(host->calls, std::vector<std::string>{"mark NO"});
  EXPECT_FALSE(view->markBtn->isSelected());
  palette->showWindow();
  Pump();
  EXPECT_TRUE(view->markBtn->isSelected());
}

}  // namespace document_toolbar_test
