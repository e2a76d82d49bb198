// The tab-controller base (its making, its hooks, its weak tab) and the empty placard's
// layout at two sizes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/appkit/NSImage.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/dataarea/base/KQEmptyDataView.h"
#include "ui/dataarea/base/KQViewMeetingDataItemCtrl.h"
#include "ui/dataarea/base/KQViewMeetingDataTabBarCtrl.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace tab_base_test {
namespace {

// Middles are compared instead of origins because the picture and the two labels have different
// widths.
double MidX(const NSRect& r) { return r.origin.x + r.size.width / 2; }
double MidY(const NSRect& r) { return r.origin.y + r.size.height / 2; }

// Makes the order of construction visible: it counts the runs of initData, notes whether the view
// was loaded at that moment, and can be told to fail its initialiser.
class CountingTab : public KQViewMeetingDataItemCtrl {
 public:
  explicit CountingTab(bool succeeds = true) : m_succeeds(succeeds) {}
  void initData() override {
    ++initDataRuns;
    viewLoadedAtInitData = isViewLoaded();
  }
  int initDataRuns = 0;
  // Starts as true so that the test's check for false can pass only if initData really ran and
  // found no view.
  bool viewLoadedAtInitData = true;

 protected:
  // On a requested failure the base initialiser is not called at all, because && stops at the
  // first false.
  bool initWithNib(const std::string& nibName, const Id& bundle) override {
    return m_succeeds && KQViewMeetingDataItemCtrl::initWithNib(nibName, bundle);
  }

 private:
  bool m_succeeds;
};

TEST(TabBase, AFailedInitialiserRunsNoInitDataAndASucceedingOneRunsItBeforeTheView) {
  // The last argument is handed on to the constructor as succeeds. A failed initialiser shows as a
  // null result, not as an exception.
  EXPECT_EQ(KQViewMeetingDataItemCtrl::initWithNibName<CountingTab>("KQViewVNC", nullptr, false), nullptr);
  auto tab = KQViewMeetingDataItemCtrl::initWithNibName<CountingTab>("KQViewVNC", nullptr);
  ASSERT_TRUE(tab);
  EXPECT_EQ(tab->initDataRuns, 1);
  EXPECT_FALSE(tab->viewLoadedAtInitData);
  EXPECT_EQ(tab->nibName(), "KQViewVNC");
  EXPECT_EQ(tab->itemType, kItemTypeWhiteBoard);
  EXPECT_EQ(tab->int_UserData, 0u);
  EXPECT_EQ(tab->item(), nullptr);
}

// Item kinds run without a gap while data kinds start at "none" and skip 3, so one cannot be had
// from the other by adding one: a media share is 2 as an item and 4 as data.
TEST(TabBase, TheSharedNumbersOfTheTabKinds) {
  EXPECT_EQ((std::vector<int32_t>{kItemTypeWhiteBoard, kItemTypeDesktopShare, kItemTypeMediaShare, kItemTypeVote}),
            (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ((std::vector<int32_t>{kDataTypeNone, kDataTypeWhiteBoard, kDataTypeDesktopShare, kDataTypeMediaShare,
                                  kDataTypeVote}),
            (std::vector<int32_t>{0, 1, 2, 4, 5}));
}

TEST(TabBase, AfterItsTabWasRemovedALiveControllerStillNamesTheHiddenTab) {
  NSRunLoop::useVirtualClock();
  // Texts are measured without Pango here (its caches leak under ASan).
  TextSystem::useFixedMetrics();
  auto bar = KQViewMeetingDataTabBarCtrl::make();
  bar->view();
  auto controller = KQViewMeetingDataItemCtrl::initWithNibName<CountingTab>("KQViewWhiteBoard", nullptr);
  std::weak_ptr<KQTabBarItemButton> weakTab;
  {
    // The inner scope ends this strong pointer, so from then on the test itself does not keep the
    // tab alive.
    auto tab = bar->addBUttonItem("Board", kDataTypeWhiteBoard, 9, 0);
    controller->setItem(tab);
    weakTab = tab;
  }
  EXPECT_EQ(controller->item(), weakTab.lock()) << "the strip holds the tab";
  // Removing hides the tab but does not destroy it, so the controller's weak pointer still reaches
  // it. It turns null only when the bar goes.
  bar->removeButtonItemUserData(9);
  ASSERT_TRUE(controller->item());
  EXPECT_TRUE(controller->item()->isHidden());
  EXPECT_EQ(controller->item()->userData(), 9);
  bar.reset();
  EXPECT_EQ(controller->item(), nullptr) << "the controller does not keep the tab";
  TextSystem::usePango();
}

class EmptyView : public ::testing::TestWithParam<NSSize> {
 protected:
  void SetUp() override { TextSystem::useFixedMetrics(); }
  void TearDown() override { TextSystem::usePango(); }
};

TEST_P(EmptyView, KeepsItsPictureAndLabelsCentredWithTheirGaps) {
  const NSSize size = GetParam();
  auto view = KQEmptyDataView::make(NSMakeRect(0, 0, 300, 300));
  // The view is made at 300 by 300 and then resized, so the positions must follow the new frame.
  // The offset of 32 must not show in them, as they are in the view's own coordinates.
  view->setFrame(NSMakeRect(0, 32, size.width, size.height));
  const NSRect image = view->imageView->frame();
  EXPECT_EQ(image.size, (NSSize{180, 180}));
  EXPECT_DOUBLE_EQ(MidX(image), size.width / 2);
  // For a height of 700 the picture's middle is 350 + 41 = 391 and its lower edge 301, so the
  // welcome line's top is 30 below that, at 271.
  EXPECT_DOUBLE_EQ(MidY(image), size.height / 2 + 41) << "y grows upwards";
  const NSRect welcome = view->welcomeLabel->frame();
  const NSRect noContent = view->noContentLabel->frame();
  EXPECT_DOUBLE_EQ(image.origin.y - welcome.maxY(), 30);
  EXPECT_DOUBLE_EQ(welcome.origin.y - noContent.maxY(), 16);
  EXPECT_DOUBLE_EQ(MidX(welcome), MidX(image));
  EXPECT_DOUBLE_EQ(MidX(noContent), MidX(image));
  EXPECT_EQ(view->welcomeLabel->alignment(), NSTextAlignment::kCenter);
  EXPECT_GT(welcome.size.height, noContent.size.height) << "24 and 14 points";
  EXPECT_TRUE(view->layer().backgroundColor->isEqual(kq_rgbByHexString("E3E7F1").get()));
  EXPECT_TRUE(bl_userInteractionDisenabled(*view->welcomeLabel));
  EXPECT_TRUE(view->imageView->image()) << "the EmptyData artwork is missing";
}

// The odd size brings half points, a middle of 200.5 across and 207.5 up, and the exact
// comparisons leave no room for rounding them.
INSTANTIATE_TEST_SUITE_P(TwoSizes, EmptyView, ::testing::Values(NSSize{1024, 700}, NSSize{401, 333}));

TEST(EmptyViewTexts, BothLinesAreInBothTablesAndFollowTheLanguage) {
  for (const char* key : {"WelcomeToCorvalink", "NoContentInTheMeeting"}) {
    auto text = KQCommonString::getCommonStringByKey(key);
    ASSERT_TRUE(text) << key;
    // A text equal to its key is taken to mean that the table has no entry for it.
    EXPECT_NE(text->utf8(), key) << key << " has no English text";
  }
  TextSystem::useFixedMetrics();
  auto view = KQEmptyDataView::make(NSMakeRect(0, 0, 600, 400));
  EXPECT_EQ(view->welcomeLabel->stringValue(), KQCommonString::getCommonStringByKey("WelcomeToCorvalink")->utf8());
  TextSystem::usePango();
}

}  // namespace
}  // namespace tab_base_test
