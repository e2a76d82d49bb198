// The three-column container on its own (column arithmetic, the mended left column,
// a resize while hidden) and inside the real meeting window over the scripted room,
// made through its maker: window states, layout modes, the standard and train layouts.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/appkit/TextSystem.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiFakes.h"
#include "tests/uidataarea/MeetingWindowTest.h"
#include "ui/bridges/window/MediaAuthorization.h"
#include "ui/dataarea/InstallDataAreaServices.h"
#include "ui/dataarea/KQViewMeetingLayoutForLCRCtrl.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/meeting/KQViewMeetingLayoutForLRCtrl.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"

namespace layout_for_lcr_test {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;

constexpr uint32_t kLocal = 4001;
constexpr uint32_t kGuest = 4002;

// Compared exactly, without tolerance, so the expected numbers have to be the very doubles that
// the layout produces.
struct Frame {
  double x, y, w, h;
  bool operator==(const Frame&) const = default;
};
Frame Of(const std::shared_ptr<NSView>& view) {
  const NSRect r = view->frame();
  return {r.origin.x, r.origin.y, r.size.width, r.size.height};
}
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Frame.
// Without it a failed comparison would print raw bytes.
void PrintTo(const Frame& f, std::ostream* out) { *out << "(" << f.x << ", " << f.y << ", " << f.w << ", " << f.h << ")"; }

// Fills in the mode and the full areas only. A test that needs a split sets splitArea on the
// result.
std::shared_ptr<RoomWndStateObj> State(int layoutMode, std::vector<int> fullIds) {
  auto state = std::make_shared<RoomWndStateObj>();
  state->layoutMode = layoutMode;
  for (int id : fullIds) state->fullArea->idSet->addObject(NSNumber::numberWithInteger(id));
  return state;
}

// The right column stays 300 wide at the right edge, the centre takes its width from the height,
// and the left column gets the whole points that remain, at least 0.
TEST(LayoutForLCR, ColumnsFollowTheHeightAndTheRightColumnKeepsItsWidth) {
  struct Row {
    double W, H;
    // The centre widths equal a quarter of the height rounded down, times 4/3, rounded down again:
    // 603 gives 150 and then 200, 604 gives 151 and then 201. In the row of 1000.7 by 800 the left
    // column is 1000.7 - 300 - 266 = 434.7, cut to 434, which leaves 0.7 free before the right
    // column.
    Frame left, centre, right;
  } const rows[] = {
      {1200, 600, {0, 0, 700, 600}, {700, 0, 200, 600}, {900, 0, 300, 600}},
      {1200, 601, {0, 0, 700, 601}, {700, 0, 200, 601}, {900, 0, 300, 601}},
      {1200, 602, {0, 0, 700, 602}, {700, 0, 200, 602}, {900, 0, 300, 602}},
      {1200, 603, {0, 0, 700, 603}, {700, 0, 200, 603}, {900, 0, 300, 603}},
      {1200, 604, {0, 0, 699, 604}, {699, 0, 201, 604}, {900, 0, 300, 604}},
      {1000.7, 800, {0, 0, 434, 800}, {434, 0, 266, 800}, {700.7, 0, 300, 800}},
      // Narrower than the centre and right columns: the left one is empty, not negative.
      {400, 600, {0, 0, 0, 600}, {0, 0, 200, 600}, {100, 0, 300, 600}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.W << " x " << row.H);
    auto ctrl = KQViewMeetingLayoutForLCRCtrl::make();
    // Setting the root's frame is all that sizes the columns here; no separate layout call
    // follows.
    ctrl->view_()->setFrame(NSMakeRect(0, 0, row.W, row.H));
    EXPECT_EQ(Of(ctrl->view_Left()), row.left);
    EXPECT_EQ(Of(ctrl->view_Center()), row.centre);
    EXPECT_EQ(Of(ctrl->view_Right()), row.right);
  }
}

// The columns keep their sizes for 1200 by 600 although the root was given a larger frame while
// hidden.
TEST(LayoutForLCR, AResizeWhileHiddenChangesNothingAndTheNextOneSizesTheColumns) {
  auto ctrl = KQViewMeetingLayoutForLCRCtrl::make();
  auto root = ctrl->view_();
  root->setFrame(NSMakeRect(0, 0, 1200, 600));
  root->setHidden(true);
  root->setFrame(NSMakeRect(0, 0, 1600, 1000));
  EXPECT_EQ(Of(ctrl->view_Left()), (Frame{0, 0, 700, 600}));
  EXPECT_EQ(Of(ctrl->view_Center()), (Frame{700, 0, 200, 600}));
  EXPECT_EQ(Of(ctrl->view_Right()), (Frame{900, 0, 300, 600}));
  root->setHidden(false);
  // The same frame as was set while hidden. It has to size the columns all the same, so skipping
  // the layout for an unchanged size would leave them stale. A height of 1000 gives 250 and then
  // 333 for the centre, and 1600 - 300 - 333 = 967 for the left.
  root->setFrame(NSMakeRect(0, 0, 1600, 1000));
  EXPECT_EQ(Of(ctrl->view_Left()), (Frame{0, 0, 967, 1000}));
  EXPECT_EQ(Of(ctrl->view_Center()), (Frame{967, 0, 333, 1000}));
  EXPECT_EQ(Of(ctrl->view_Right()), (Frame{1300, 0, 300, 1000}));
}

class LCRInMeetingWindow : public testsupport::MeetingWindowTest {
 protected:
  void SetUp() override {
    MeetingWindowTest::SetUp();
    // The real container and data area in place of the fakes.
    InstallDataAreaServices();
  }

  // The cast leaves lcr null if the window holds another kind of container. Enter returns a value
  // and so cannot use ASSERT_TRUE; the tests check lcr themselves before they use it.
  std::shared_ptr<KQWndMainFrameCtrl> Enter() {
    room = std::make_unique<ScriptedMeetingRoom>(
        std::vector<ScriptedParticipant>{{kLocal, "me", "attendee", 2, 0, 1, {}},
                                         {kGuest, "guest", "attendee", 2, 0, 1, {}}},
        testsupport::ScriptedRoles{{"attendee", {}}});
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    platform::ProcessMainLoop().RunUntilIdle();
    auto window = KQWndMainFrameCtrl::instance();
    lcr = std::dynamic_pointer_cast<KQViewMeetingLayoutForLCRCtrl>(window->viewCtrl_LayoutForLCR);
    return window;
  }

  testsupport::FakeMeetingServices services;
  std::vector<std::string> log;
  testsupport::FakeHomeWindow homeWindow{&log};
  MainFrameClass frames;
  std::unique_ptr<ScriptedMeetingRoom> room;
  std::shared_ptr<KQViewMeetingLayoutForLCRCtrl> lcr;
};

// Follows the same panel views from the standard layout to the train layout and back. They are
// moved between the containers and not made anew, so the superview tells which layout holds them.
TEST_F(LCRInMeetingWindow, TheStandardLayoutShowsTheThreeColumnsAndTheTrainLayoutTheLeftRightContainer) {
  auto window = Enter();
  ASSERT_TRUE(lcr) << "the window made the real container through its maker";
  auto threeColumns = lcr->view_();
  auto leftRight = window->viewCtrl_LayoutForLR->view();
  auto video = window->viewCtrl_VideoArea->view();
  auto members = window->viewCtrl_MeetingUser->view();
  auto chat = window->viewCtrl_Chat->view();
  ASSERT_TRUE(window->viewCtrl_MeetingDataArea) << "the real data area, through its maker";
  auto data = window->viewCtrl_MeetingDataArea->view();

  window->setCenterAreaLayout(State(1, {}));
  EXPECT_FALSE(threeColumns->isHidden());
  EXPECT_TRUE(leftRight->isHidden());
  EXPECT_EQ(threeColumns->frame().size.width, window->view_MeetingArea->bounds().size.width);
  EXPECT_EQ(video->superview(), lcr->view_Center());
  EXPECT_EQ(Of(video), (Frame{0, 0, lcr->view_Center()->frame().size.width, lcr->view_Center()->frame().size.height}));
  EXPECT_EQ(data->superview(), lcr->view_Left());
  EXPECT_EQ(members->superview(), lcr->view_Right());
  EXPECT_EQ(chat->superview(), lcr->view_Right());
  // The member list above the chat, the chat taking the extra point of an odd height.
  threeColumns->setFrame(NSMakeRect(0, 0, 1200, 601));
  // Of the 601 points the member list gets 300, half rounded down, and starts at 301, since y
  // counts upwards from the bottom. The chat below it gets the other 301.
  EXPECT_EQ(Of(members), (Frame{0, 301, 300, 300}));
  EXPECT_EQ(Of(chat), (Frame{0, 0, 300, 301}));

  auto train = State(2, {});
  // State leaves the split alone, so the train layout's three is set here.
  train->splitArea->userData = 3;
  window->setCenterAreaLayout(train);
  EXPECT_TRUE(threeColumns->isHidden());
  EXPECT_FALSE(leftRight->isHidden());
  auto lrCtrl = std::dynamic_pointer_cast<KQViewMeetingLayoutForLRCtrl>(window->viewCtrl_LayoutForLR);
  ASSERT_TRUE(lrCtrl);
  // Here it is the video panel's widget area that sits in the strip, whereas the standard layout
  // takes the panel's whole view into its centre column.
  EXPECT_EQ(window->viewCtrl_VideoArea->videoWidgetArea()->superview(), lrCtrl->view_LeftTop)
      << "the tiles in the left-right container's strip";
  EXPECT_EQ(members->superview(), lrCtrl->view_Left);

  window->setCenterAreaLayout(State(1, {}));
  EXPECT_FALSE(threeColumns->isHidden());
  EXPECT_TRUE(leftRight->isHidden());
  EXPECT_EQ(members->superview(), lcr->view_Right()) << "the standard layout takes the panels back";
  EXPECT_EQ(video->superview(), lcr->view_Center());
  EXPECT_EQ(data->superview(), lcr->view_Left());
}

// A single id hides the right column if it is 1 or 2. Two ids hide it whichever they are, as 3
// with 4 shows, while none or three leave it on show. The data area goes only when 2 stands alone.
TEST_F(LCRInMeetingWindow, AFullAreaHidesTheRightColumnAndAFullVideoTheDataAreaToo) {
  struct Row {
    const char* name;
    std::vector<int> ids;
    bool rightHidden, dataHidden;
  } const rows[] = {
      {"the video area", {2}, true, true},
      {"the data area", {1}, true, false},
      {"both", {1, 2}, true, false},
      {"two others", {3, 4}, true, false},
      {"none", {}, false, false},
      {"another", {3}, false, false},
      {"three", {1, 2, 3}, false, false},
  };
  auto window = Enter();
  ASSERT_TRUE(lcr);
  auto data = window->viewCtrl_MeetingDataArea->view();
  auto line = lcr->view_line();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from the standard layout with nothing full, so what an earlier row hid does
    // not count for this one.
    window->setCenterAreaLayout(State(1, {}));
    // Shown again by hand, because the container does not bring the separator back itself, as the
    // end of this test shows.
    line->setHidden(false);
    // Handed straight to the container and not through the window, so the checks below see the
    // container's own reaction.
    lcr->setWndState(State(1, row.ids));
    EXPECT_EQ(lcr->view_Right()->isHidden(), row.rightHidden);
    EXPECT_EQ(data->isHidden(), row.dataHidden);
    EXPECT_EQ(line->isHidden(), row.rightHidden) << "a shown right column leaves the separator as it was";
    // The colour is checked in every row, also in those where the right column stays.
    EXPECT_TRUE(line->layer().backgroundColor && line->layer().backgroundColor->isEqual(kq_rgbByHexString("E5E7F0").get()));
  }
  // Once hidden, a state that shows the right column leaves the separator hidden.
  lcr->setWndState(State(1, {2}));
  lcr->setWndState(State(1, {}));
  EXPECT_FALSE(lcr->view_Right()->isHidden());
  EXPECT_TRUE(line->isHidden());
}

// Area 2 is full in these states, which in mode 1 would hide both the right column and the data
// area. In modes 2 and 3 the container has to leave everything as it is.
TEST_F(LCRInMeetingWindow, LayoutModesTwoAndThreeChangeNothing) {
  auto window = Enter();
  ASSERT_TRUE(lcr);
  window->setCenterAreaLayout(State(1, {}));
  auto data = window->viewCtrl_MeetingDataArea->view();
  auto members = window->viewCtrl_MeetingUser->view();
  // Taken after the standard layout has placed the panels, as the frames that must still hold
  // after each state.
  const Frame left = Of(lcr->view_Left()), centre = Of(lcr->view_Center()), right = Of(lcr->view_Right());
  for (int mode : {2, 3}) {
    SCOPED_TRACE(mode);
    // Moved away by hand: a state of another mode puts nothing back.
    members->removeFromSuperview();
    lcr->setWndState(State(mode, {2}));
    EXPECT_FALSE(members->superview());
    EXPECT_FALSE(lcr->view_Right()->isHidden());
    EXPECT_FALSE(data->isHidden());
    EXPECT_EQ(Of(lcr->view_Left()), left);
    EXPECT_EQ(Of(lcr->view_Center()), centre);
    EXPECT_EQ(Of(lcr->view_Right()), right);
  }
}

}  // namespace layout_for_lcr_test
