/*
 * Checks how a split view controller sets itself up, swaps its master and detail panes, and keeps
 * their widths within limits, and then the separate limits of the bare split view. The controller
 * under test writes the name of each hook it runs into a list, which the tests compare and clear
 * between phases. Panes are made at chosen widths and handed over through showMasterVC or
 * showDetailVC, after which the items, subviews and frames are read back. The screen size and the
 * log callback are global, so the shared fixture sets or resets them around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/NSScreen.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/windows/BLNilDetailViewController.h"
#include "ui/foundation/windows/BLSplitView.h"
#include "ui/foundation/windows/BLSplitViewController.h"
#include "ui/foundation/windows/BLViewController.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/foundation/windows/WindowAdditions.h"

namespace {

using SplitSteps = std::vector<std::string>;

// Only setupUI and setupAction call the base class, and they do so before recording their step.
// The other hooks replace the base version, so what is seen in these tests is the order of the
// calls and not the base's own work in them.
class RecordingSplit final : public BLSplitViewController {
 public:
  SplitSteps steps;
  void setupUI() override {
    BLSplitViewController::setupUI();
    steps.push_back("setupUI");
  }
  void setupAction() override {
    BLSplitViewController::setupAction();
    steps.push_back("setupAction");
  }
  void setupNotifi() override { steps.push_back("setupNotifi"); }
  void setupKVO() override {
    steps.push_back("setupKVO");
    // The controller observes itself. shared_from_this needs an object already owned by a
    // shared_ptr, so this cannot run from a constructor. The callback holds a plain this and must
    // not be called once the controller is gone.
    bl_addObserveWithKeyPath(shared_from_this(), "paneState", [this](const Id&, const Id&, NSDictionary&) {
      steps.push_back("paneState");
    });
  }
  void setupText() override { steps.push_back("setupText"); }
  void languageChanged() override { steps.push_back("languageChanged"); }
  void resetUI() override { steps.push_back("resetUI"); }
};

// The width is only what the pane brings along; the split may change it when the pane is shown.
std::shared_ptr<BLViewController> SplitPane(double width) {
  auto pane = BLViewController::create<BLViewController>();
  pane->view()->setFrameSize({width, 500});
  return pane;
}

class SplitViewsFixture : public ::testing::Test {
 protected:
  void SetUp() override { NSScreen::setHeadlessSize({1280, 800}); }
  // Removing the callback matters because a test may install one that refers to its own local
  // variables.
  void TearDown() override {
    NSScreen::setHeadlessSize({});
    SetUiLogCallback(nullptr);
  }
};

using BLSplitViewControllerTest = SplitViewsFixture;

TEST_F(BLSplitViewControllerTest, SelfSetupRunsLastAndLogoutSilencesLanguageChanges) {
  auto split = BLSplitViewController::create<RecordingSplit>();
  // Asking for the view makes the controller load it, and the recorded setup steps are checked
  // after that.
  split->view();
  EXPECT_EQ(split->steps, (SplitSteps{"setupUI", "setupAction", "setupNotifi", "setupKVO", "setupText"}));
  split->steps.clear();
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
  // A language change sets the texts again before languageChanged runs, so that hook already finds
  // the new texts in place.
  EXPECT_EQ(split->steps, (SplitSteps{"setupText", "languageChanged"}));
  split->steps.clear();
  NSNotificationCenter::defaultCenter().postNotification(kNotificationLogout);
  EXPECT_TRUE(split->isLogout());
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
  EXPECT_TRUE(split->steps.empty());
  // The first appearance after a logout runs resetUI and the second does not, so the reset happens
  // once per logout.
  split->viewDidAppear();
  split->viewDidAppear();
  EXPECT_EQ(split->steps, (SplitSteps{"resetUI"}));
}

TEST_F(BLSplitViewControllerTest, TheCloseButtonClosesTheWindowAndEndsEveryNotice) {
  auto split = bl_initWithWindow<RecordingSplit>();
  split->showMasterVC(SplitPane(400));
  auto window = bl_window(*split);
  bl_showWindow(*split);
  // Fires the observer by hand while the window is open. Without this proof that it is connected,
  // the silence after closing would say nothing.
  split->didChangeValueForKey("paneState", nullptr);
  EXPECT_EQ(split->steps.back(), "paneState");
  split->steps.clear();
  // Clicks the real button, so its connection to the closing code is covered as well. Closing must
  // also empty the split and end both the language notice and the key observation.
  closeButton(*window)->performClick();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(split->view()->subviews().empty());
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
  split->didChangeValueForKey("paneState", nullptr);
  EXPECT_TRUE(split->steps.empty());
}

TEST_F(BLSplitViewControllerTest, AMasterWithoutDetailShowsTheEmptyPaneOnItsRight) {
  auto split = BLSplitViewController::create<RecordingSplit>();
  split->splitView()->setFrameSize({1200, 500});
  auto master = SplitPane(400);
  split->showMasterVC(master);
  ASSERT_EQ(split->splitViewItems().size(), 2u);
  auto shown = split->detailItem()->viewController();
  EXPECT_TRUE(std::dynamic_pointer_cast<BLNilDetailViewController>(shown));
  // The empty pane belongs to the master, which hands out the same object when asked again.
  EXPECT_EQ(shown, master->nilDetailVC());
  EXPECT_EQ(master->splitVC(), split);
  EXPECT_EQ(split->splitView()->subviews().front(), master->view());
  EXPECT_GT(shown->view()->frame().origin.x, master->view()->frame().origin.x);

  auto other = SplitPane(400);
  auto detail = SplitPane(700);
  other->setDetailVC(detail);
  // Showing another master replaces both panes: there are still two items, the new master brings
  // its own detail, and the old master's view is taken out of the view tree.
  split->showMasterVC(other);
  ASSERT_EQ(split->splitViewItems().size(), 2u);
  EXPECT_EQ(split->masterItem()->viewController(), other);
  EXPECT_EQ(split->detailItem()->viewController(), detail);
  EXPECT_EQ(detail->splitVC(), split);
  EXPECT_EQ(master->view()->superview(), nullptr);
  const auto& panes = split->splitView()->subviews();
  ASSERT_EQ(panes.size(), 2u);
  EXPECT_EQ(panes[0], other->view());
  EXPECT_EQ(panes[1], detail->view());

  auto later = SplitPane(700);
  split->showDetailVC(later);
  // A detail shown later is also recorded in the current master, so the master and the split agree
  // on which detail is showing.
  EXPECT_EQ(other->detailVC(), later);
  EXPECT_EQ(split->splitView()->subviews().back(), later->view());
}

TEST_F(BLSplitViewControllerTest, PaneWidthsStayWithinTheirLimitsAndTheDividerIsHidden) {
  // The detail's limits count as well as the master's. In a split of 1500, a drag to 300 would
  // leave the detail 1200, over its 1040, so the master becomes 460. In one of 1000, a drag to 420
  // would leave only 580, under 640, so the master becomes 360.
  struct Case {
    double splitWidth;
    double drag;
    double masterWidth;
  } cases[] = {
      {1200, 100, 320},   // master at least 320
      {1200, 900, 480},   // master at most 480
      {1200, 400, 400},   // inside both limits
      {1500, 300, 460},   // detail at most 1040
      {1000, 420, 360},   // detail at least 640
  };
  for (const auto& c : cases) {
    // A new controller for each case keeps an earlier drag from influencing the next result.
    auto split = BLSplitViewController::create<RecordingSplit>();
    auto view = split->splitView();
    view->setFrameSize({c.splitWidth, 500});
    split->showMasterVC(SplitPane(400));
    // The return value is the position after limiting, not the one asked for.
    const double at = view->setPositionOfDividerAtIndex(c.drag, 0);
    const auto& panes = view->subviews();
    EXPECT_EQ(at, c.masterWidth) << c.splitWidth << " " << c.drag;
    EXPECT_EQ(panes[0]->frame().size.width, c.masterWidth);
    EXPECT_EQ(panes[1]->frame().origin.x, c.masterWidth);  // no divider between them
    EXPECT_EQ(panes[1]->frame().size.width, c.splitWidth - c.masterWidth);
    EXPECT_TRUE(view->isDividerHidden(0));
    EXPECT_EQ(view->dividerThickness(0), 0);
    EXPECT_FALSE(view->canCollapse(*panes[0]));
    EXPECT_FALSE(view->canCollapse(*panes[1]));
  }
}

TEST_F(BLSplitViewControllerTest, ShownPanesLieSideBySideInsideTheSplitWithinTheirLimits) {
  // A pane comes with the size it was loaded at (often the whole window); showing it
  // places both panes by their limits, the master giving way to the detail's least width.
  struct Case {
    // The master's final width does not depend on the width it was loaded at. With 1600, the
    // detail stops at 1040 and leaves 560, but the master stops at 480, so 80 remain unused. With
    // 1000, the detail's 640 leaves the master 360.
    double splitWidth, masterBefore, detailBefore;
    double minMaster, minDetail;
    double masterWidth;
  } cases[] = {
      {960, 960, 960, 450, 510, 450},   // both at their least fill the split exactly
      {960, 300, 960, 450, 510, 450},   // a narrow master grows to its least
      {1200, 960, 100, 320, 640, 480},  // master at its most, the detail takes the rest
      {1000, 960, 960, 320, 640, 360},  // the detail's least width narrows the master
      {1600, 400, 400, 320, 640, 480},  // the detail at most 1040: 80 stay empty
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.splitWidth) + " " + std::to_string(c.masterBefore));
    auto split = BLSplitViewController::create<RecordingSplit>();
    // The limits are set before a master is shown, because showing it is what places the panes.
    split->minMasterWith = c.minMaster;
    split->minDetailWith = c.minDetail;
    auto view = split->splitView();
    view->setFrameSize({c.splitWidth, 500});
    auto master = SplitPane(c.masterBefore);
    master->setDetailVC(SplitPane(c.detailBefore));
    split->showMasterVC(master);
    const auto& panes = view->subviews();
    ASSERT_EQ(panes.size(), 2u);
    EXPECT_EQ(panes[0]->frame().origin.x, 0);
    EXPECT_EQ(panes[0]->frame().size.width, c.masterWidth);
    EXPECT_EQ(panes[1]->frame().origin.x, c.masterWidth);
    // The detail gets what the master leaves, up to 1040: 1200 - 480 = 720 in the third case.
    EXPECT_EQ(panes[1]->frame().size.width, std::min(c.splitWidth - c.masterWidth, 1040.0));
    EXPECT_GE(panes[1]->frame().size.width, c.minDetail);
    EXPECT_LE(panes[1]->frame().origin.x + panes[1]->frame().size.width, c.splitWidth);
    // A later detail takes the same place, whatever size it was loaded at.
    split->showDetailVC(SplitPane(c.splitWidth * 2));
    EXPECT_EQ(view->subviews().back()->frame().origin.x, c.masterWidth);
    EXPECT_EQ(view->subviews().back()->frame().size.width, std::min(c.splitWidth - c.masterWidth, 1040.0));
    // A new height of the split reaches both panes.
    view->setFrameSize({c.splitWidth, 300});
    for (const auto& pane : view->subviews()) EXPECT_EQ(pane->frame().size.height, 300);
  }
}

TEST_F(BLSplitViewControllerTest, ADraggedPositionIsLoggedAndAcceptedAsProposed) {
  std::vector<std::string> lines;
  SetUiLogCallback([&](const std::string& line) { lines.push_back(line); });
  auto split = BLSplitViewController::create<RecordingSplit>();
  // The position 12.5 is far below the master's least width and still comes back unchanged, so
  // this method logs but does not limit; the limits take effect when the divider is moved.
  EXPECT_EQ(split->splitViewConstrainSplitPosition(*split->splitView(), 12.5, 0), 12.5);
  EXPECT_EQ(lines, (std::vector<std::string>{"constrainSplitPosition 0 , 12.500000"}));
}

using BLSplitViewTest = SplitViewsFixture;

// The bare view has limits of its own, 300 and 500, not the controller's 320 and 480. The cases
// 299 and 501 sit just outside them and are pulled back to the nearest limit.
TEST_F(BLSplitViewTest, FirstDividerIsKeptBetween300And500) {
  auto view = BLSplitView::make(NSMakeRect(0, 0, 1000, 400));
  auto master = NSView::make(NSMakeRect(0, 0, 400, 400));
  auto detail = NSView::make(NSMakeRect(0, 0, 500, 400));
  view->setMasterView(master);
  view->setDetailView(detail);
  view->adjustSubviews();
  struct Case {
    double drag, want;
  } cases[] = {{100, 300}, {299, 300}, {420, 420}, {501, 500}, {900, 500}};
  for (const auto& c : cases) EXPECT_EQ(view->setPositionOfDividerAtIndex(c.drag, 0), c.want) << c.drag;
  EXPECT_EQ(view->masterView(), master);
  auto replacement = NSView::make(NSMakeRect(0, 0, 400, 400));
  // Setting a new master removes the old view from its parent, so two masters are never in the
  // split together.
  view->setMasterView(replacement);
  EXPECT_EQ(master->superview(), nullptr);
  EXPECT_EQ(replacement->superview(), view);
}

}  // namespace
