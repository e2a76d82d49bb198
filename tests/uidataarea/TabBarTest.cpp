// The data-area tab bar on its own, on the virtual clock: the tab's layout and looks,
// what a selection change reports, the arrows after stepping at both ends, the data
// right, disabled tabs, the clock (a held-up main thread included) and the name button.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/main_loop.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/dataarea/base/KQViewMeetingDataItemCtrl.h"
#include "ui/dataarea/base/KQViewMeetingDataTabBarCtrl.h"
#include "ui/foundation/support/ColorConversion.h"

namespace tab_bar_test {
namespace {

using Strings = std::vector<std::string>;

// Writes the delegate calls as text into one list in the order they arrive, so a test compares a
// whole sequence and also notices a call too many. Id 3 with state 1 becomes "changed(3,1)". Tests
// clear the list after their preparation to see a single step.
class RecordingDataArea final : public KQViewMeetingDataTabbarDelegate {
 public:
  void onTabBarItemDidChanged(int64_t id, int32_t state) override {
    calls.push_back("changed(" + std::to_string(id) + "," + std::to_string(state) + ")");
  }
  // Agrees to the close but removes nothing itself, so a tab closed in these tests stays in the
  // bar.
  bool onTabBarItemWillClosed(const std::shared_ptr<KQTabBarItemButton>& tab) override {
    calls.push_back("close(" + std::to_string(tab->itemID()) + ")");
    return true;
  }
  Strings calls;
};

// Calls the view's handler directly, without a window or a hit test, so it works on a bar that is
// in no window. The type is passed on so that a right click can be sent to the same handler.
void Click(NSView& view, NSEventType type = NSEventType::kLeftMouseDown) {
  auto event = NSEvent::mouseEvent(type, {5, 5}, 0, 1, nullptr);
  view.mouseDown(*event);
}

// A missing colour equals nothing, not even another missing one, so an unset colour fails the test
// instead of crashing it.
bool Same(const NSColorRef& a, const NSColorRef& b) {
  return a && b && a->isEqual(b.get());
}

// The cast is to a reference, so it throws std::bad_cast unless the process loop is the virtual
// one. The suite's set-up must have run.
void HoldMainThread(uint64_t ms) {
  dynamic_cast<platform::VirtualMainLoop&>(platform::ProcessMainLoop()).HoldMs(ms);
}

// Gives each test a fresh bar whose view is loaded. The delegate is set before the view loads, so
// a report made during loading would be recorded too.
class TabBar : public ::testing::Test {
 protected:
  // The clock is switched before the first bar exists, because a loaded bar already runs a timer.
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }
  void SetUp() override {
    TextSystem::useFixedMetrics();
    bar = KQViewMeetingDataTabBarCtrl::make();
    bar->setDelegate_Tabbar(area);
    // Called for its effect: the arrows, the time label and the timer are read by the tests
    // straight afterwards.
    bar->view();
  }
  void TearDown() override { TextSystem::usePango(); }

  // Tab number i gets the title "Board i" and user data 100 + i. The bar numbers the items itself,
  // from 1 on a fresh bar, so the second tab has id 2 and user data 102. Tests use both numbers,
  // and they must not be mixed up.
  std::vector<std::shared_ptr<KQTabBarItemButton>> AddTabs(int count) {
    std::vector<std::shared_ptr<KQTabBarItemButton>> tabs;
    for (int i = 1; i <= count; ++i)
      tabs.push_back(bar->addBUttonItem("Board " + std::to_string(i), kDataTypeWhiteBoard, 100 + i, 0));
    return tabs;
  }
  // Gives the left arrow, then the right one, with a dot for a disabled arrow: "<." means that
  // only the left one can be pressed.
  std::string Arrows() const {
    return std::string(bar->imgBtn_GoLeft->isEnabled() ? "<" : ".") + (bar->imgBtn_GoRight->isEnabled() ? ">" : ".");
  }

  // Declared before the bar and therefore destroyed after it, so the delegate is still there while
  // the bar is torn down.
  std::shared_ptr<RecordingDataArea> area = std::make_shared<RecordingDataArea>();
  std::shared_ptr<KQViewMeetingDataTabBarCtrl> bar;
};

TEST_F(TabBar, ATabOf140By32HasItsCloseButtonAndTitleWhereTheLayoutPutsThem) {
  auto tab = KQTabBarItemButton::initWithTitleAndSize("Board", {140, 32});
  // The button is centred in the height, (32 - 16) / 2 = 8. The title starts 5 points after the
  // button, 10 + 16 + 5 = 31, and ends 5 points before the right edge: 140 - 31 - 5 = 104, and 164
  // for a width of 200.
  EXPECT_EQ(tab->imgBtn_Closed->frame(), NSMakeRect(10, 8, 16, 16));
  EXPECT_EQ(tab->lab_Title->frame(), NSMakeRect(31, 8, 104, 16));
  EXPECT_EQ(tab->imgView_Background->frame(), NSMakeRect(0, 0, 140, 32));
  auto tall = KQTabBarItemButton::initWithTitleAndSize("Board", {200, 41});
  EXPECT_EQ(tall->imgBtn_Closed->frame(), NSMakeRect(10, 12, 16, 16)) << "trunc((41 - 16) / 2)";
  EXPECT_EQ(tall->lab_Title->frame(), NSMakeRect(31, 12, 164, 16));
  EXPECT_EQ(tab->lab_Title->stringValue(), "Board");
  EXPECT_EQ(tab->lab_Title->lineBreakMode(), NSLineBreakMode::kByTruncatingTail);
  EXPECT_EQ(tab->imgBtn_Closed->action(), "onClosedAction:");
  // The selection test compares a tab's picture with imageNamed, and two missing pictures would
  // compare equal there. This check rules that out.
  for (const char* name : {"img-meetingdata-tabbaritem-closed-normal", "img-meetingdata-tabbaritem-closed-disable",
                           "img-meetingdata-tabbaritem-background-normal", "img-meetingdata-tabbaritem-background-changed"})
    EXPECT_TRUE(NSImage::imageNamed(name)) << name << ": the artwork is missing";
}

TEST_F(TabBar, ASelectedTabShowsTheChangedPictureAndABlueTitle) {
  auto tabs = AddTabs(2);
  bar->selectItem(tabs[0]->itemID());
  EXPECT_EQ(tabs[0]->imgView_Background->image(), NSImage::imageNamed("img-meetingdata-tabbaritem-background-changed"));
  EXPECT_TRUE(Same(tabs[0]->lab_Title->textColor(), kq_rgbByHexString("3C98FE")));
  EXPECT_EQ(tabs[1]->imgView_Background->image(), NSImage::imageNamed("img-meetingdata-tabbaritem-background-normal"));
  EXPECT_TRUE(Same(tabs[1]->lab_Title->textColor(), NSColor::blackColor()));
  bar->selectItem(tabs[1]->itemID());
  EXPECT_TRUE(Same(tabs[0]->lab_Title->textColor(), NSColor::blackColor()));
}

TEST_F(TabBar, AddingMakesAnUnselectedTabOrNothingForAnEmptyTitle) {
  EXPECT_EQ(bar->addBUttonItem("", kDataTypeWhiteBoard, 1, 0), nullptr);
  auto tab = bar->addBUttonItemEx("Screen", 4002, kDataTypeDesktopShare, 4002);
  ASSERT_TRUE(tab);
  EXPECT_EQ(tab->frame().size, (NSSize{140, 32}));
  EXPECT_EQ(tab->dataType(), kDataTypeDesktopShare);
  EXPECT_EQ(tab->userData(), 4002);
  EXPECT_EQ(tab->userId(), 4002);
  EXPECT_EQ(tab->lab_Title->toolTip(), "Screen");
  // The tab's link to its bar is weak and has to be locked before use.
  EXPECT_EQ(tab->tabBarCtrl.lock(), bar);
  // Adding a tab does not select it; -1 stands for no selection.
  EXPECT_EQ(bar->getSelectedItemID(), -1);
  EXPECT_EQ(bar->findButtonItemByUserData(4002), tab);
  // One item also shows that the refused empty title left nothing behind in the strip.
  EXPECT_EQ(bar->buttonArrayBar()->array_Items().size(), 1u);
}

TEST_F(TabBar, ASelectionChangeReportsTheOldTabWithZeroThenTheNewWithOne) {
  auto tabs = AddTabs(3);
  // The first selection is made and its report cleared, so the list then holds the click's two
  // reports alone.
  bar->selectItem(tabs[0]->itemID());
  area->calls.clear();
  Click(*tabs[2]);
  EXPECT_EQ(area->calls, (Strings{"changed(1,0)", "changed(3,1)"}));
  area->calls.clear();
  bar->selectItem(tabs[2]->itemID());
  EXPECT_EQ(area->calls, Strings{"changed(3,1)"}) << "selected again: the new id alone";
  area->calls.clear();
  // Closing asks the delegate and goes no further here: the tab stays, and as it was not the
  // selected one the selection stays at 3.
  tabs[1]->closedAction();
  EXPECT_EQ(area->calls, Strings{"close(2)"});
  EXPECT_EQ(bar->getSelectedItemID(), 3);
}

TEST_F(TabBar, TheArrowsFollowTheSelectionAfterEachStepAndAtBothEnds) {
  auto tabs = AddTabs(3);
  EXPECT_EQ(Arrows(), "..") << "disabled from the start";
  bar->selectItem(tabs[1]->itemID());
  EXPECT_EQ(Arrows(), "<>");
  struct Row {
    const char* step;
    int64_t selected;
    const char* arrows;
  };
  // Starting from tab 2 the selection goes 1, 1, 2, 3, 3, 2. The repeated 1 and 3 are steps past
  // an end, which must change neither the selection nor the arrows.
  const Row rows[] = {{"left", 1, ".>"}, {"left", 1, ".>"}, {"right", 2, "<>"}, {"right", 3, "<."},
                      {"right", 3, "<."}, {"left", 2, "<>"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.step) + " to " + std::to_string(row.selected));
    const bool left = std::string(row.step) == "left";
    const auto& arrow = left ? bar->imgBtn_GoLeft : bar->imgBtn_GoRight;
    // A disabled arrow cannot be pressed: its action comes as a stale click would.
    if (arrow->isEnabled()) arrow->performClick();
    else if (left) bar->onGoLeft(nullptr);
    else bar->onGoRight(nullptr);
    EXPECT_EQ(bar->getSelectedItemID(), row.selected);
    EXPECT_EQ(Arrows(), row.arrows);
  }
}

TEST_F(TabBar, TheDataRightSelectsTheLastTabWhenNoneIsSelectedAndItsLossDisablesBothArrows) {
  EXPECT_FALSE(bar->bDataState);
  bar->OnUserDataState(7, 2);
  EXPECT_TRUE(bar->bDataState);
  EXPECT_EQ(bar->getSelectedItemID(), -1) << "no tab to select";
  auto tabs = AddTabs(3);
  // The same state again, now with tabs but no selection: the last tab, 3, is chosen, and nothing
  // lies to its right.
  bar->OnUserDataState(7, 2);
  EXPECT_EQ(bar->getSelectedItemID(), 3);
  EXPECT_EQ(Arrows(), "<.");
  bar->selectItem(2);
  ASSERT_EQ(Arrows(), "<>");
  for (uint8_t state : {0, 1, 3}) {
    SCOPED_TRACE(int(state));
    // The right is given back in each round, so each loss starts from enabled arrows and a state
    // without effect would be noticed.
    bar->OnUserDataState(7, 2);
    bar->OnUserDataState(7, state);
    EXPECT_EQ(Arrows(), "..");
    EXPECT_FALSE(bar->bDataState);
    EXPECT_EQ(bar->getSelectedItemID(), 2) << "the selection stays";
  }
  bar->OnUserDataState(7, 2);
  EXPECT_EQ(Arrows(), "<>") << "with a selection it is kept and the arrows come back";
}

TEST_F(TabBar, ADisabledTabIgnoresClicksButClosesAndCanBeSelected) {
  auto tabs = AddTabs(2);
  bar->selectItem(tabs[0]->itemID());
  // Disabling the strip reaches its tabs: the click on the second one below changes nothing and
  // reports nothing.
  bar->buttonArrayBar()->setEnable(false);
  area->calls.clear();
  Click(*tabs[1]);
  EXPECT_EQ(bar->getSelectedItemID(), 1);
  EXPECT_TRUE(area->calls.empty());
  tabs[1]->imgBtn_Closed->performClick();
  EXPECT_EQ(area->calls, Strings{"close(2)"});
  bar->selectItem(tabs[1]->itemID());
  EXPECT_EQ(bar->getSelectedItemID(), 2);
  // The first tab is enabled again before the right click, so the click is refused for its type
  // and not because the tab is disabled.
  tabs[0]->setEnable(true);
  Click(*tabs[0], NSEventType::kRightMouseDown);
  EXPECT_EQ(bar->getSelectedItemID(), 2) << "only a left click selects";
  Click(*tabs[0]);
  EXPECT_EQ(bar->getSelectedItemID(), 1);
}

TEST_F(TabBar, RemovingTheLastTabLeavesNoSelectionAndTheLastBoardCanBeReturnedTo) {
  auto tabs = AddTabs(2);
  bar->selectItem(2);
  // User data 102 belongs to the second, selected tab. With it gone the selection moves to the
  // remaining tab, id 1.
  bar->removeButtonItemUserData(102);
  EXPECT_EQ(bar->getSelectedItemID(), 1);
  bar->removeButtonItem(1);
  EXPECT_EQ(bar->getSelectedItemID(), -1) << "the removed tab stayed selected";
  EXPECT_EQ(bar->buttonArrayBar()->selectedItemType(), 0);
  auto again = AddTabs(2);
  bar->selectItem(again[1]->itemID());
  // Takes user data and not an item id: 101 is the first of the new tabs, whatever id the bar gave
  // it.
  bar->setLastSelecteWBItemID(101);
  bar->selectLastWBItem();
  EXPECT_EQ(bar->getSelectedItemID(), again[0]->itemID());
  // The remembered board is reset to 0 once used, so the second call below leaves the selection
  // alone.
  EXPECT_EQ(bar->lastSelecteWBItemID, 0);
  bar->selectItem(again[1]->itemID());
  bar->selectLastWBItem();
  EXPECT_EQ(bar->getSelectedItemID(), again[1]->itemID()) << "consumed";
}

TEST_F(TabBar, TheClockCountsWholeSecondsSinceTheViewLoaded) {
  auto clock = bar->meetingTimeLabel.lock();
  ASSERT_TRUE(clock);
  EXPECT_EQ(clock->stringValue(), "00:00");
  EXPECT_EQ(bar->enterMeetingTime(), 0);
  // Each advance adds to the ones before: 999, 1000, 3599000 and 3600000 ms in total. The hours
  // field appears only when a full hour is reached.
  struct Row {
    uint64_t advanceMs;
    const char* shown;
  };
  for (const Row& row : {Row{999, "00:00"}, Row{1, "00:01"}, Row{3598 * 1000, "59:59"}, Row{1000, "01:00:00"}}) {
    NSRunLoop::advance(row.advanceMs);
    EXPECT_EQ(clock->stringValue(), row.shown);
  }
  EXPECT_EQ(bar->enterMeetingTime(), 3600);
}

TEST_F(TabBar, AMainThreadHeldUpForSecondsLosesNoSecond) {
  auto clock = bar->meetingTimeLabel.lock();
  NSRunLoop::advance(1000);
  ASSERT_EQ(clock->stringValue(), "00:01");
  // The time since loading is now 1000 + 2500 = 3500 ms, so three whole seconds are due although
  // the ticks in between could not run on time. The next advance makes it 4500 ms and shows four.
  HoldMainThread(2500);
  EXPECT_EQ(bar->enterMeetingTime(), 3);
  EXPECT_EQ(clock->stringValue(), "00:03") << "a tick counter would show 00:02";
  NSRunLoop::advance(1000);
  EXPECT_EQ(clock->stringValue(), "00:04");
}

TEST_F(TabBar, TheClockTimerGoesWithTheTabBar) {
  // Weak pointers are taken first, so that after the fixture's own pointer is dropped any other
  // owner shows up as a pointer that has not expired.
  std::weak_ptr<KQViewMeetingDataTabBarCtrl> weak = bar;
  std::weak_ptr<NSTextField> clock = bar->meetingTimeLabel;
  std::weak_ptr<NSTimer> timer = bar->meetingClock();
  ASSERT_FALSE(timer.expired());
  bar.reset();
  EXPECT_TRUE(weak.expired()) << "the timer or an observer keeps the tab bar";
  EXPECT_TRUE(clock.expired());
  // The timer may stay scheduled until its next tick, so a second passes before it has to be gone.
  NSRunLoop::advance(1000);
  EXPECT_TRUE(timer.expired()) << "the timer is still scheduled";
}

TEST_F(TabBar, TheNameButtonIsTheTextWidthUpTo350Plus6AndHighlightsNothing) {
  // The width is min(letters * 6, 350) + 6. For 58 letters that is 348 + 6 = 354; for 59 the text
  // needs 354, is held to 350 and gives 356. No letters leave the 6 alone.
  struct Row {
    size_t letters;  // 6 points each in the fixed metrics at 12 points
    double width;
  };
  for (const Row& row : {Row{17, 108}, Row{58, 354}, Row{59, 356}, Row{84, 356}, Row{0, 6}}) {
    SCOPED_TRACE(row.letters);
    RoomInfo info;
    auto* container = ConfDataContainerAdaptor::getInstance()->container();
    // The room's data is read, changed in one field and written back, so its other fields keep
    // their values.
    container->GetRoomInfo(&info);
    info.strRoomName = std::string(row.letters, 'n');
    container->SetRoomInfo(info);
    // The fixture's bar loaded its view before this name was set, so each row makes a bar of its
    // own.
    auto fresh = KQViewMeetingDataTabBarCtrl::make();
    fresh->view();
    auto name = fresh->meetingNameBtn.lock();
    auto detail = fresh->meetingDetailBtn.lock();
    ASSERT_TRUE(name && detail);
    EXPECT_EQ(name->title(), info.strRoomName);
    EXPECT_DOUBLE_EQ(name->frame().size.width, row.width);
    // The detail button overlaps the name button by 5 points.
    EXPECT_DOUBLE_EQ(detail->frame().origin.x, name->frame().maxX() - 5);
    EXPECT_EQ(detail->action(), "onMeetingDetail");
    EXPECT_TRUE(detail->isEnabled());
    name->highlight(true);
    EXPECT_FALSE(name->isHighlighted());
  }
}

}  // namespace
}  // namespace tab_bar_test
