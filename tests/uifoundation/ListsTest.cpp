// The lists of the base library: cell parts and their creation order, row looks and
// their one selected row per list, the column-title bar, and the table box's models,
// selection, logout clearing and load-more.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/BLCellTitleView.h"
#include "ui/foundation/widgets/BLImageView.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLSelecteButton.h"
#include "ui/foundation/widgets/BLTableBoxView.h"
#include "ui/foundation/widgets/BLTableBoxViewController.h"
#include "ui/foundation/widgets/BLTableCellView.h"
#include "ui/foundation/widgets/BLTableRowView.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {

// Makes a cell inside a 300 x 55 holder, lets the caller create its parts, and then solves the
// layout once. The holder is released on return, while the cell lives on through the returned
// pointer with the frames it was given.
std::shared_ptr<BLTableCellView> LaidOutCell(const std::function<void(BLTableCellView&)>& build) {
  auto holder = NSView::make(NSMakeRect(0, 0, 300, 55));
  auto cell = BLTableCellView::create();
  cell->setFrame(NSMakeRect(0, 0, 300, 55));
  holder->addSubview(cell);
  build(*cell);
  holder->layoutSubtreeIfNeeded();
  return cell;
}

TEST(ListCells, TextLabelGapDependsOnWhichPartCameFirst) {
  struct Case {
    const char* name;
    std::function<void(BLTableCellView&)> build;
    // Measures the edge to subtract from the text's left edge: the right side of the neighbouring
    // part, or 0 for the cell's own edge when the text is alone.
    std::function<double(BLTableCellView&)> leftEdge;  // what the text keeps its gap from
    double gap;
  };
  auto iconRight = [](BLTableCellView& c) { return right(*c.icoImageView()); };
  auto buttonRight = [](BLTableCellView& c) { return right(*c.selecteBtn()); };
  // Calling a getter makes the part, so the order of calls is the order of creation. Beside an
  // icon the gap is 5 if the text came second and 10 if it came first; beside a check button it is
  // 5 either way.
  const Case cases[] = {
      {"icon, then text", [](BLTableCellView& c) { c.icoImageView(); c.textLabel(); }, iconRight, 5},
      {"text, then icon", [](BLTableCellView& c) { c.textLabel(); c.icoImageView(); }, iconRight, 10},
      {"check button, then text", [](BLTableCellView& c) { c.selecteBtn(); c.textLabel(); }, buttonRight, 5},
      {"text, then check button", [](BLTableCellView& c) { c.textLabel(); c.selecteBtn(); }, buttonRight, 5},
      {"text alone", [](BLTableCellView& c) { c.textLabel(); }, [](BLTableCellView&) { return 0.0; }, 10},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // A new cell per case, because the order of creation cannot be undone on a cell that already
    // has its parts.
    auto cell = LaidOutCell(test.build);
    EXPECT_DOUBLE_EQ(left(*cell->textLabel()) - test.leftEdge(*cell), test.gap);
  }
}

TEST(ListCells, AnIconKeepsItsPicturesSizeBesideALongLabel) {
  // Either order of making the parts: the label's low-priority left edge must not squeeze the icon.
  for (bool iconFirst : {true, false}) {
    SCOPED_TRACE(iconFirst ? "icon, then text" : "text, then icon");
    auto cell = LaidOutCell([iconFirst](BLTableCellView& c) {
      if (iconFirst) c.icoImageView();
      // 200 wide letters ask for far more room than the 300-point cell has, so the layout has to
      // cut the label and not the icon.
      c.textLabel()->setStringValue(std::string(200, 'W'));
      // When the text comes first, this call is also what creates the icon.
      c.icoImageView()->setImage(NSImage::imageWithSize({24, 24}));
    });
    cell->layoutSubtreeIfNeeded();
    EXPECT_EQ(cell->icoImageView()->frame().size, (NSSize{24, 24}));
    EXPECT_GE(left(*cell->textLabel()), right(*cell->icoImageView()));
  }
}

TEST(ListCells, HoverButtonsExistOnlyOnceReadAndFollowTheHover) {
  auto cell = BLTableCellView::create();
  cell->mouseHover();
  cell->mouseHoverExited();
  EXPECT_TRUE(cell->subviews().empty()) << "hover made parts nobody asked for";
  auto first = cell->hoverBtn1();
  auto second = cell->hoverBtn2();
  // The buttons start hidden, so reading them while the mouse is elsewhere does not make them
  // appear.
  EXPECT_TRUE(first->isHidden() && second->isHidden());
  cell->mouseHover();
  EXPECT_FALSE(first->isHidden() || second->isHidden());
  cell->mouseHoverExited();
  EXPECT_TRUE(first->isHidden() && second->isHidden());
}

TEST(ListCells, ACellOutsideARowHasNoRowNorBox) {
  auto holder = NSView::make();
  auto cell = BLTableCellView::create();
  holder->addSubview(cell);
  auto model = BLDBModel::make();
  // Marked as selected, so laying the cell out gives it a reason to look for a row to colour; with
  // a plain view as its parent there is none, and it must cope.
  model->isSelectedBkgd = true;
  cell->setCellModel(model);
  cell->layoutUI();
  EXPECT_EQ(cell->tableRowView(), nullptr);
  EXPECT_EQ(cell->tableBoxView(), nullptr);
}

TEST(ListCells, NeedLineNoWithoutALineDoesNothing) {
  auto cell = BLTableCellView::create();
  // Turning the line off before there is one must not create it. Afterwards the subview count
  // shows that the line is really added and removed, not just shown and hidden.
  cell->setNeedLine(false);
  EXPECT_TRUE(cell->subviews().empty());
  cell->setNeedLine(true);
  EXPECT_EQ(cell->subviews().size(), 1u);
  cell->setNeedLine(false);
  EXPECT_TRUE(cell->subviews().empty());
}

// A missing colour equals nothing, not even another missing one, so a view without a background
// fails the check instead of crashing it.
bool SameColor(const NSColorRef& a, const NSColorRef& b) { return a && b && a->isEqual(b.get()); }
// Keeps the red, green and blue of the hex colour and replaces its alpha, for looks that use a
// named colour at part strength.
NSColorRef Alpha(const char* hex, double alpha) {
  auto c = hexStringToColor(hex);
  return NSColor::colorWithRGBA(c->red, c->green, c->blue, alpha);
}

TEST(ListRows, LooksOfARow) {
  struct Case {
    const char* name;
    bool keyWindow;
    std::function<void(BLTableRowView&, const NSEvent&)> act;
    NSColorRef background;
    NSColorRef border;  // nil: not checked
    // Whether the row knows the mouse is over it. This is set in a window that is not key too,
    // although the tint is not.
    bool hovered;
  };
  // The background is white at rest, #EBF0F5 at half strength under the mouse and at full strength
  // when selected. A radius adds a border, which turns from grey to a translucent blue with the
  // selection.
  const Case cases[] = {
      {"normal", true, [](BLTableRowView&, const NSEvent&) {}, NSColor::whiteColor(), nullptr, false},
      {"hovered in the key window", true, [](BLTableRowView& r, const NSEvent& e) { r.mouseEntered(e); },
       Alpha("#EBF0F5", 0.5), nullptr, true},
      {"hovered in a window that is not key", false, [](BLTableRowView& r, const NSEvent& e) { r.mouseEntered(e); },
       NSColor::whiteColor(), nullptr, true},
      {"hovered, then left", true, [](BLTableRowView& r, const NSEvent& e) { r.mouseEntered(e); r.mouseExited(e); },
       NSColor::whiteColor(), nullptr, false},
      {"selected", true, [](BLTableRowView& r, const NSEvent&) { r.setBl_selected(true); }, hexStringToColor("#EBF0F5"),
       nullptr, false},
      {"bordered", true, [](BLTableRowView& r, const NSEvent&) { r.setBkgdRadius(8); }, NSColor::whiteColor(),
       hexStringToColor("#DEE4E9"), false},
      {"bordered and selected", true, [](BLTableRowView& r, const NSEvent&) { r.setBkgdRadius(8); r.setBl_selected(true); },
       hexStringToColor("#EBF0F5"), Alpha("#0F87E4", 0.4), false},
      {"selected with enableSelect stays on hover", true,
       [](BLTableRowView& r, const NSEvent& e) { r.setEnableSelect(true); r.setBl_selected(true); r.mouseEntered(e); r.mouseExited(e); },
       hexStringToColor("#EBF0F5"), nullptr, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    auto window = NSWindow::make(NSMakeRect(0, 0, 300, 100));
    // Takes the key status in cases where the row's own window must not have it.
    auto other = NSWindow::make(NSMakeRect(0, 0, 10, 10));
    (test.keyWindow ? window : other)->makeKeyAndOrderFront();
    auto row = BLTableRowView::create();
    row->setFrame(NSMakeRect(0, 0, 300, 55));
    window->contentView()->addSubview(row);
    auto cell = BLTableCellView::create();
    row->addSubview(cell);
    // Made before the action runs, so that hovering has a button to show.
    auto hover = cell->hoverBtn1();
    // One event serves for entering and leaving alike, since the row's handlers are called
    // directly with it.
    auto event = NSEvent::mouseEvent(NSEventType::kMouseEntered, {5, 5}, 0, 0, window);
    test.act(*row, *event);
    EXPECT_TRUE(SameColor(bl_backgroundColor(*row->bkgdImageView()), test.background))
        << bl_backgroundColor(*row->bkgdImageView())->description();
    if (test.border) {
      EXPECT_TRUE(SameColor(row->bkgdImageView()->layer().borderColor, test.border));
    }
    EXPECT_EQ(row->isMouseEntered(), test.hovered);
    // The hover button needs both conditions: the mouse over the row and a key window. Being
    // hovered alone does not show it.
    EXPECT_EQ(!hover->isHidden(), test.hovered && test.keyWindow);
  }
}

// A list with two models, both in view: two rows of 55 points fit in a box 200 high, so their row
// views exist after reloadData().
struct TwoRowBox {
  TwoRowBox() {
    box->setFrame(NSMakeRect(0, 0, 300, 200));
    for (int i = 0; i < 2; ++i) box->dataSources()->addObject(BLDBModel::make());
    box->reloadData();
  }
  // Passing false asks for views that exist already and makes none, so the result is null for a
  // row without a view. Callers check it first.
  std::shared_ptr<BLTableRowView> Row(long i) {
    return std::dynamic_pointer_cast<BLTableRowView>(box->tableView()->rowViewAtRow(i, false));
  }
  // The initializer here runs before the constructor's body, which already uses the box.
  std::shared_ptr<BLTableBoxView> box = BLTableBoxView::create();
};

TEST(ListRows, OneSelectedRowPerListUnlessSeveralAreAllowed) {
  for (bool several : {false, true}) {
    SCOPED_TRACE(several ? "mutableSelect" : "single");
    TwoRowBox list;
    auto first = list.Row(0), second = list.Row(1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->tableBoxView(), list.box);
    // Several selected rows are allowed per row, not per list, so both rows get the same setting.
    first->setMutableSelect(several);
    second->setMutableSelect(several);
    first->setBl_selected(true);
    second->setBl_selected(true);
    // Selecting the second row clears the first, unless several are allowed. The box remembers the
    // second as the last row in both cases.
    EXPECT_EQ(first->bl_selected(), several);
    EXPECT_TRUE(second->bl_selected());
    EXPECT_EQ(list.box->lastTableRowView(), second);
    // Goes through the box rather than the row, and clears the row it remembers as the last one.
    list.box->setBl_deselectRow(true);
    EXPECT_FALSE(second->bl_selected());
  }
}

TEST(ListRows, FreedRowsLeaveNoEventMonitorBehind) {
  const size_t before = NSApplication::shared()->monitorCount();
  // Each row is released as soon as it is made. A row that left its monitor behind would raise the
  // count by one per turn, 10000 in all.
  for (int i = 0; i < 10000; ++i) BLTableRowView::create();
  EXPECT_EQ(NSApplication::shared()->monitorCount(), before);
  auto kept = BLTableRowView::create();
  // Shows that a living row does hold a monitor; without this the equality above could hold for
  // rows that never add any.
  EXPECT_EQ(NSApplication::shared()->monitorCount(), before + 1);
}

TEST(ListTitles, CheckButtonAndThreeTitlesSpanTheWidthPlusOne) {
  struct Case {
    std::vector<std::string> titles;
    // Three titles give 4 + 3 * 2 = 10 subviews, and no titles leave the fixed 4.
    size_t subviews;  // check button, its line, two bar lines, then a button and line per title
  };
  for (const Case& test : {Case{{"kq_ok", "kq_cancel", "kq_back"}, 10}, Case{{}, 4}}) {
    SCOPED_TRACE(test.titles.size());
    auto holder = NSView::make(NSMakeRect(0, 0, 600, 24));
    auto bar = BLCellTitleView::make();
    bar->setFrame(NSMakeRect(0, 0, 600, 24));
    holder->addSubview(bar);
    bar->setTitles(test.titles);
    holder->layoutSubtreeIfNeeded();
    EXPECT_EQ(bar->subviews().size(), test.subviews);
    EXPECT_EQ(width(*bar->selectedBtn()), 40);
    if (!test.titles.empty()) {
      // The last title ends one point past the bar, at 601 for a bar 600 wide.
      EXPECT_DOUBLE_EQ(right(*bar->titleButtons().back()), 600 + 1);
    }
  }
}

// Counts the requests for more rows and loads nothing, so a load stays open until the test ends it
// or its timer does.
class CountingBox : public BLTableBoxView {
 public:
  int loads = 0;
  void loadMoreAction(BLTableBoxView&) override { ++loads; }
};

struct ModelBox {
  explicit ModelBox(int rows) {
    box->setFrame(NSMakeRect(0, 0, 300, 200));
    for (int i = 0; i < rows; ++i) {
      auto model = BLDBModel::make();
      // A text that names its row, so a cell can be matched to its model.
      model->userInfo = NSString::from("row " + std::to_string(i));
      box->dataSources()->addObject(model);
    }
    box->reloadData();
  }
  std::shared_ptr<BLDBModel> Model(int i) { return ns_cast<BLDBModel>(box->dataSources()->objectAtIndex(size_t(i))); }
  // The offset that puts the last row at the bottom, taken from the table's present height: 10
  // rows of 55 are 550, less the box's 200 gives 350. After more rows have arrived, the same call
  // goes further down.
  void ScrollToEnd() { box->setBl_contentOffset({0, box->tableView()->frame().size.height - 200}); }
  std::shared_ptr<CountingBox> box = BLTableBoxView::create<CountingBox>();
};

TEST(ListBox, ModelsByIndexAndHeight) {
  ModelBox three(3);
  EXPECT_EQ(three.box->dataSoureWithIndex(2), three.Model(2));
  // The first index past the end, the one after it, and the largest unsigned value all have to
  // give null; the last would show up an index that wraps round.
  for (uint64_t past : {3ull, 4ull, ~0ull}) EXPECT_EQ(three.box->dataSoureWithIndex(past), nullptr) << past;
  EXPECT_EQ(three.box->heightOfTableView(*three.box->tableView()), 3 * 55);
  ModelBox none(0);
  EXPECT_EQ(none.box->heightOfTableView(*none.box->tableView()), 0);
  // The default cell shows the model's user info.
  auto cell = std::dynamic_pointer_cast<BLTableCellView>(three.box->tableView()->viewAtColumn(0, 1, false));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->textLabel()->stringValue(), "row 1");
  // The cell finds its box through the views above it, in contrast to a cell outside a row.
  EXPECT_EQ(cell->tableBoxView(), three.box);
}

TEST(ListBox, SelectionMarksOneModelAndAClearedSelectionChangesNone) {
  ModelBox list(3);
  auto table = list.box->tableView();
  table->selectRow(1);
  // The second selection has to take the mark off model 1 as well as set it on model 2.
  table->selectRow(2);
  EXPECT_FALSE(list.Model(1)->isSelectedBkgd);
  EXPECT_TRUE(list.Model(2)->isSelectedBkgd);
  // Clearing the table's selection does not touch the models: the mark and the remembered last
  // model both stay on row 2.
  table->deselectAll();
  EXPECT_TRUE(list.Model(2)->isSelectedBkgd);
  EXPECT_EQ(list.box->lastCellModel(), list.Model(2));
}

TEST(ListBox, LogoutEmptiesTheModelsAndTheTable) {
  ModelBox list(3);
  // The box is told by notification alone. The test does not reload the table, so the empty row
  // count and missing row views show that the box did so itself.
  NSNotificationCenter::defaultCenter().postNotification(kNotificationLogout);
  EXPECT_EQ(list.box->dataSources()->count(), 0u);
  EXPECT_EQ(list.box->tableView()->numberOfRows(), 0);
  EXPECT_TRUE(list.box->tableView()->rowsWithViews().empty());
}

TEST(ListBox, WithoutLoadMoreScrollingNeverAsksForRows) {
  ModelBox list(10);
  list.ScrollToEnd();
  // Going back to the top makes the next scroll a real second arrival at the end, not a repeat of
  // the same offset.
  list.box->setBl_contentOffset({0, 0});
  list.ScrollToEnd();
  EXPECT_EQ(list.box->loads, 0);
  EXPECT_FALSE(list.box->isLoading());
}

TEST(ListBox, ReachingTheEndWhileLoadingClearsTheFlagAfter200Ms) {
  ModelBox list(10);
  // Loading more is off by default, as the test before this shows, so it is turned on before the
  // first scroll.
  list.box->setIsAILoadMore(true);
  list.ScrollToEnd();
  EXPECT_EQ(list.box->loads, 1);
  EXPECT_TRUE(list.box->isLoading());
  // Arriving again during a load asks for no more rows; it starts the timer that gives the load up
  // after 200 ms.
  list.ScrollToEnd();
  EXPECT_EQ(list.box->loads, 1);
  // 199 ms leave the load running and one more ends it, so the limit is exactly 200.
  NSRunLoop::advance(199);
  EXPECT_TRUE(list.box->isLoading());
  NSRunLoop::advance(1);
  EXPECT_FALSE(list.box->isLoading());
  // Giving up must not ask again at once, although the list may still be at its end.
  EXPECT_EQ(list.box->loads, 1);
}

TEST(ListBox, EndOfLoadingShowsTheOldLastRowsAtTheBottom) {
  ModelBox list(10);
  list.box->setIsAILoadMore(true);
  list.ScrollToEnd();
  ASSERT_EQ(list.box->loads, 1);
  // Stands for the rows a load would bring: they are added and the table is reloaded while the
  // loading flag is still set, and just then is the flag cleared.
  for (int i = 0; i < 10; ++i) list.box->dataSources()->addObject(BLDBModel::make());
  list.box->reloadData();
  list.box->setIsLoading(false);
  // The first new row (10) begins just below the visible area.
  EXPECT_EQ(list.box->bl_contentOffset().y + 200, list.box->tableView()->rectOfRow(10).origin.y);
  // The move made at the end of the load must not be taken for another arrival at the end.
  EXPECT_EQ(list.box->loads, 1);
}

}  // namespace

namespace {

TEST(ListRows, ADrawnCellKeepsItsRowsHoverTint) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 300, 100));
  window->makeKeyAndOrderFront();
  auto row = BLTableRowView::create();
  window->contentView()->addSubview(row);
  auto cell = BLTableCellView::create();
  row->addSubview(cell);
  // A model that is not selected: laying out the cell passes that state to the row, and this must
  // not wipe the hover tint.
  cell->setCellModel(BLDBModel::make());
  row->mouseEntered(*NSEvent::mouseEvent(NSEventType::kMouseEntered, {5, 5}, 0, 0, window));
  cell->layoutUI();  // what every draw of the cell does
  EXPECT_TRUE(SameColor(bl_backgroundColor(*row->bkgdImageView()), Alpha("#EBF0F5", 0.5)));
  // From here the model's flag drives the row, and the next layout of the cell selects it.
  cell->cellModel()->isSelectedBkgd = true;
  cell->layoutUI();
  EXPECT_TRUE(row->bl_selected());
}

// Records calls to the two hooks a cell class can override, so the test can count them and see who
// sent them.
class HookedCell : public BLTableCellView {
 public:
  int texts = 0;
  std::vector<Id> checks;
  void setupText() override { ++texts; }
  void selecteBtnAction(const Id& sender) override { checks.push_back(sender); }
};

TEST(ListCells, HooksHearLanguageChangesAndTheCheckButton) {
  auto cell = BLTableCellView::create<HookedCell>();
  // The override has been called once by the time create() returns. A virtual call from the base
  // constructor could not reach it, so the set-up has to run after the object is complete.
  EXPECT_EQ(cell->texts, 1);
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
  EXPECT_EQ(cell->texts, 2);
  auto check = cell->selecteBtn();
  // The button is the target of its own action: it switches itself on, and the cell hears of it by
  // watching the button.
  NSApplication::shared()->sendAction("selecteBtnAction:", check, check);
  ASSERT_EQ(cell->checks.size(), 1u);
  EXPECT_EQ(cell->checks[0], check);
  EXPECT_TRUE(check->isSelected());
  // The test still holds the check button when it lets go of the cell. The cell can then die only
  // if the button has no strong reference back to it.
  std::weak_ptr<HookedCell> gone = cell;
  cell.reset();
  EXPECT_TRUE(gone.expired()) << "the check button's watcher keeps its cell alive";
}

TEST(ListBox, ModelChangesThroughTheProxyAreHeard) {
  ModelBox list(2);
  int heard = 0;
  list.box->addObserverForKeyPath("dataSources", [&heard](const std::string&, NSDictionary&) { ++heard; });
  // Changes made through this proxy act on the box's own list and also tell the observers of
  // "dataSources".
  auto proxy = list.box->dataSourcesForKVC();
  proxy->addObject(BLDBModel::make());
  proxy->removeObjectAtIndex(0);
  // One notice for the added model and one for the removed one, and the count is back at 2.
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(list.box->dataSources()->count(), 2u);
}

// Adds nothing, so the page below shows what the base controller does by default.
class ListPage final : public BLTableBoxViewController {};

TEST(ListController, PlacesHeaderTitlesListAndFooterAndServesTheRows) {
  auto page = BLViewController::create<ListPage>();
  // Set before the view is first asked for, while the footer's height is set afterwards; both have
  // to reach the layout.
  page->setHeaderViewHeight(40);
  auto root = page->view();
  root->setFrame(NSMakeRect(0, 0, 400, 300));
  page->cellTitleView()->setTitles({"kq_a", "kq_b", "kq_c"});
  for (int i = 0; i < 4; ++i) page->tableBoxView()->dataSources()->addObject(BLDBModel::make());
  page->setFooterViewHeight(30);
  root->layoutSubtreeIfNeeded();
  struct Case {
    const char* name;
    std::shared_ptr<NSView> view;
    NSRect frame;  // flipped layout terms: top is origin y from the top
  };
  // Turns the bottom-up frame of a view into one measured from the root's top. A footer from 0 to
  // 30 in a root 300 high comes out at y = 270.
  auto topDown = [&](const std::shared_ptr<NSView>& v) {
    const NSRect r = v->convertRectToView(v->bounds(), root.get());
    return NSMakeRect(r.origin.x, 300 - r.maxY(), r.size.width, r.size.height);
  };
  // The frames follow from the two heights: a title bar of 24 in a header of 40 starts at 16, the
  // list starts at 40 + 2, and 300 - 42 - 30 leaves it 228.
  const Case cases[] = {
      {"header", page->headerView(), NSMakeRect(0, 0, 400, 40)},
      {"titles at the header's bottom", page->cellTitleView(), NSMakeRect(0, 16, 400, 24)},
      {"list two points below the header", page->tableBoxView(), NSMakeRect(0, 42, 400, 228)},
      {"footer", page->footerView(), NSMakeRect(0, 270, 400, 30)},
  };
  for (const auto& test : cases) EXPECT_EQ(topDown(test.view), test.frame) << test.name;
  // The models were added to the list directly, so the table learns of the four rows here.
  page->tableBoxView()->reloadData();
  auto table = page->tableBoxView()->tableView();
  EXPECT_EQ(table->numberOfRows(), 4);
  auto cell = std::dynamic_pointer_cast<BLTableCellView>(table->viewAtColumn(0, 0, false));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->identifier(), "BLCell");
  EXPECT_EQ(cell->detailTextLabel()->stringValue(), "detailText");
  table->selectRow(2);
  EXPECT_EQ(table->selectedRow(), -1) << "the page deselects at once";
  // A page that stands alone is its own top controller.
  EXPECT_EQ(page->getTopViewController(), page);
}

}  // namespace

namespace {

// A give-up timer belongs to the load it was set for: once that load has ended, it
// neither ends the next one nor moves the list again.
TEST(ListBox, AGiveUpTimerEndsOnlyTheLoadItWasSetFor) {
  struct Case {
    const char* name;
    bool nextLoadStarts;  // after the first load ended, the end is reached again
    bool loadingAt200;
  };
  // In both cases the first load ends at 100 ms with its timer still due at 200. They differ in
  // what happens in between: a new load, or a user scrolling away.
  for (const Case& test : {Case{"the next load runs on", true, true}, Case{"an idle list stays where it is", false, false}}) {
    SCOPED_TRACE(test.name);
    ModelBox list(10);
    list.box->setIsAILoadMore(true);
    list.ScrollToEnd();
    list.ScrollToEnd();  // again while loading: the give-up timer starts
    ASSERT_EQ(list.box->loads, 1);
    NSRunLoop::advance(100);
    for (int i = 0; i < 10; ++i) list.box->dataSources()->addObject(BLDBModel::make());
    list.box->reloadData();
    list.box->setIsLoading(false);  // the rows came
    // The load that starts here, at 100 ms, is only 100 old when the first timer comes due and
    // must go on. With no load running, the timer must leave the list at the user's offset.
    if (test.nextLoadStarts) {
      list.ScrollToEnd();
      EXPECT_EQ(list.box->loads, 2);
    } else {
      list.box->setBl_contentOffset({0, 100});  // the user scrolls back up
    }
    // Read after either branch has moved the list, so any difference below comes from the timer.
    const double offset = list.box->bl_contentOffset().y;
    // Brings the clock to 200 ms, when the timer set by the second scroll falls due.
    NSRunLoop::advance(100);
    EXPECT_EQ(list.box->isLoading(), test.loadingAt200);
    EXPECT_EQ(list.box->bl_contentOffset().y, offset);
  }
}

}  // namespace
