// Tile pages and the collection box: the plain page, foldable sections, item lines.
#include <gtest/gtest.h>

#include <cairo.h>

#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSValue.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/BLClollectionHeaderView.h"
#include "ui/foundation/widgets/BLCollectionBoxView.h"
#include "ui/foundation/widgets/BLCollectionViewItem.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/KQCollectionViewController.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {

// Overrides nothing, so what the test sees is the base page's own defaults.
class PlainTilePage final : public KQCollectionViewController {};

TEST(Collections, APageThatAddsNothingIsWhiteWithA20PointGapAtTheTop) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 400, 300));
  // Red makes uncovered window background count as a pixel that is not white, including the gap at
  // the top.
  window->setBackgroundColor(NSColor::colorWithRGBA(1, 0, 0, 1));  // must not show anywhere
  auto page = BLViewController::create<PlainTilePage>();
  window->setContentViewController(page);
  window->rootView()->layoutSubtreeIfNeeded();
  // Converted to window coordinates, so the position is compared however deeply the scroll view is
  // nested.
  const NSRect scroll = page->scrollView()->convertRectToView(page->scrollView()->bounds(), nullptr);
  EXPECT_EQ(scroll, NSMakeRect(0, 0, 400, 280)) << "20 points free at the top";
  EXPECT_EQ(page->collectionView()->numberOfSections(), 1);
  EXPECT_EQ(page->collectionView()->numberOfItemsInSection(0), 0);
  cairo_surface_t* picture = Renderer::renderWindow(*window);
  cairo_surface_flush(picture);
  int notWhite = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      // Rows may be padded, so each one is found by the stride and not by 400 times 4 bytes.
      const unsigned char* row = cairo_image_surface_get_data(picture) + y * cairo_image_surface_get_stride(picture);
      if ((*reinterpret_cast<const uint32_t*>(row + x * 4) & 0xFFFFFF) != 0xFFFFFF) ++notWhite;
    }
  cairo_surface_destroy(picture);
  EXPECT_EQ(notWhite, 0);
}

// Calls the button's handlers directly, then lets its click guard run out; without that wait a
// second press could be ignored.
void Press(BLButton& button) {
  auto window = button.window();
  auto event = NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {1, 1}, 0, 1, window);
  button.mouseDown(*event);
  button.mouseUp(*event);
  NSRunLoop::advance(BLButton::kClickGuardMs + 1);
}

TEST(Collections, PressingASectionHeaderTwiceFoldsAndUnfoldsIt) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 800, 600));
  auto box = BLCollectionBoxView::create();
  box->setFrame(NSMakeRect(0, 0, 800, 600));
  window->contentView()->addSubview(box);
  auto view = box->collectionView();
  view->reloadData();
  ASSERT_EQ(view->numberOfSections(), 7);
  EXPECT_EQ(view->numberOfItemsInSection(0), 0);
  EXPECT_EQ(view->visibleItemCount(), 18u);
  auto header = std::dynamic_pointer_cast<BLClollectionHeaderView>(
      view->supplementaryViewForElementKind(NSCollectionElementKindSectionHeader, {2, 0}));
  ASSERT_TRUE(header);
  // The first item of the next section serves as a marker: it must move up on folding and return
  // to exactly this place.
  const double below = top(*view->itemAtIndexPath({3, 0})->view());
  // Items 384 wide with 10 between: two to a line, so a folded section shows two.
  Press(*header->sectionBtn());
  EXPECT_TRUE(box->flowLayout()->sectionAtIndexIsCollapsed(2));
  // One item of three is hidden, 18 - 1 = 17. Two items need 384 + 10 + 384 = 778 of the 800
  // points, so a third starts a second line.
  EXPECT_EQ(view->visibleItemCount(), 17u);
  EXPECT_LT(top(*view->itemAtIndexPath({3, 0})->view()), below);
  Press(*header->sectionBtn());
  EXPECT_FALSE(box->flowLayout()->sectionAtIndexIsCollapsed(2));
  EXPECT_EQ(view->visibleItemCount(), 18u);
  EXPECT_EQ(top(*view->itemAtIndexPath({3, 0})->view()), below);
}

TEST(Collections, ItemLineComesAndGoesOnlyWhenAsked) {
  auto item = BLCollectionViewItem::make();
  auto root = item->view();
  // Turning the line off before there is one must not create it.
  item->setNeedLine(false);
  EXPECT_TRUE(root->subviews().empty());
  item->setNeedLine(true);
  EXPECT_EQ(root->subviews().size(), 1u);
  item->setNeedLine(false);
  EXPECT_TRUE(root->subviews().empty());
}

TEST(Collections, ItemTextKeepsClearOfItsIcon) {
  auto holder = NSView::make(NSMakeRect(0, 0, 300, 40));
  auto item = BLCollectionViewItem::make();
  item->view()->setFrame(NSMakeRect(0, 0, 300, 40));
  holder->addSubview(item->view());
  item->textLabel()->setStringValue("tile");
  // The getter builds the icon on first use, so the call matters although its result is dropped.
  item->icoImageView();
  // The hook is called by hand, ahead of the layout pass that settles the frames measured below.
  item->viewDidLayout();
  holder->layoutSubtreeIfNeeded();
  EXPECT_DOUBLE_EQ(left(*item->textLabel()), right(*item->icoImageView()) + 10);
  // The icon is as wide as the item is high, 40 points.
  EXPECT_DOUBLE_EQ(width(*item->icoImageView()), 40);
}

}  // namespace

namespace {

// A tile page whose items are made new for every reload, as pages that do not register
// an item class make them.
class FreshTilePage final : public KQCollectionViewController {
 public:
  // Skips the reuse queue on purpose, so each reload leaves old items behind that the view must
  // let go.
  std::shared_ptr<NSCollectionViewItem> collectionViewItemForRepresentedObjectAtIndexPath(NSCollectionView&,
                                                                                         NSIndexPath) override {
    return BLCollectionViewItem::make();
  }
};

// Reloads both kinds of view 200 times. Spare items must not pile up in the pool, and only
// registered items may come back as the same objects.
TEST(Collections, ReloadsReuseRegisteredItemsAndKeepNoSpares) {
  auto page = BLViewController::create<FreshTilePage>();
  page->view()->setFrame(NSMakeRect(0, 0, 800, 600));
  for (int i = 0; i < 5; ++i) page->dataSource()->addObject(NSNumber::numberWithInteger(i));
  auto box = BLCollectionBoxView::create();
  box->setFrame(NSMakeRect(0, 0, 800, 600));
  struct Case {
    const char* name;
    std::shared_ptr<NSCollectionView> view;
    bool reused;  // the same item objects come back after a reload
  };
  const Case cases[] = {{"items made new", page->collectionView(), false},
                        {"registered items", box->collectionView(), true}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    test.view->reloadData();
    // The page has a single section, so its item is found at {0, 1}. The box has nothing in
    // section 0, so there {1, 0} answers.
    const auto first = test.view->itemAtIndexPath({1, 0}) ? test.view->itemAtIndexPath({1, 0})
                                                          : test.view->itemAtIndexPath({0, 1});
    ASSERT_TRUE(first);
    for (int i = 0; i < 200; ++i) test.view->reloadData();
    EXPECT_EQ(test.view->pooledItemCount(), 0u);
    const auto now = test.view->itemAtIndexPath({1, 0}) ? test.view->itemAtIndexPath({1, 0})
                                                        : test.view->itemAtIndexPath({0, 1});
    // Compares pointers. Holding on to the first item keeps its address taken, so a new item
    // cannot be mistaken for it.
    EXPECT_EQ(now == first, test.reused);
  }
}

}  // namespace
