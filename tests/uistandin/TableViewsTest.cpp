// View-based tables and outlines: rows made only in sight, views reused, geometry,
// selection through the delegate, context menus and scroll-wheel scrolling; a press on a
// row's plain parts is the table's, one on a control in a row the control's.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSOutlineView.h"
#include "platform/appkit/NSScrollView.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSValue.h"

namespace {

class RowsSource final : public NSObject, public NSTableViewDataSource, public NSTableViewDelegate {
 public:
  long rows = 100;
  double height = 20;
  long refuse = -1;  // a row that may not be selected
  int made = 0;      // cell views made new (not reused)
  std::vector<long> selections;
  long numberOfRowsInTableView(NSTableView&) override { return rows; }
  double tableViewHeightOfRow(NSTableView&, long) override { return height; }
  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView& table, const std::shared_ptr<NSTableColumn>&,
                                                      long) override {
    if (auto view = table.makeViewWithIdentifier("cell", this)) return view;
    ++made;
    auto cell = std::make_shared<NSTableCellView>();
    cell->setIdentifier("cell");
    return cell;
  }
  bool tableViewShouldSelectRow(NSTableView&, long row) override { return row != refuse; }
  void tableViewSelectionDidChange(const NSNotification& note) override {
    selections.push_back(std::static_pointer_cast<NSTableView>(note.object())->selectedRow());
  }
};

struct ScrolledTable {
  ScrolledTable() {
    scroll->setDocumentView(table);
    table->addTableColumn(NSTableColumn::make("only"));
    table->setFrame(NSMakeRect(0, 0, 200, 0));
    table->setDelegate(source);
    table->setDataSource(source);
    table->reloadData();
  }
  std::shared_ptr<NSScrollView> scroll = NSScrollView::make(NSMakeRect(0, 0, 200, 100));
  std::shared_ptr<NSTableView> table = NSTableView::make();
  std::shared_ptr<RowsSource> source = std::make_shared<RowsSource>();
};

TEST(TableView, RowGeometry) {
  ScrolledTable t;
  struct Case {
    double y;
    long row;
  };
  for (const Case& c : {Case{0, 0}, Case{19.9, 0}, Case{20, 1}, Case{1999.5, 99}, Case{2000, -1}, Case{-1, -1}}) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(t.table->rowAtPoint({5, c.y}), c.row);
  }
  EXPECT_EQ(t.table->rectOfRow(3), NSMakeRect(0, 60, 200, 20));
  EXPECT_EQ(t.table->rectOfRow(100), NSRect{});
  EXPECT_EQ(t.table->rectOfRow(-1), NSRect{});
  EXPECT_EQ(t.table->frame().size.height, 2000);
}

TEST(TableView, OnlyRowsInSightHaveViewsAndScrollingReusesThem) {
  ScrolledTable t;
  EXPECT_EQ(t.table->rowsWithViews(), (std::vector<long>{0, 1, 2, 3, 4}));
  const int madeAtFirst = t.source->made;
  for (int step = 0; step < 50; ++step)
    t.scroll->contentView()->setBoundsAndNotify(NSMakeRect(0, step * 37.0, 200, 100));
  EXPECT_EQ(t.source->made, madeAtFirst + 1) << "scrolling should reuse the cells of rows gone out of sight";
  EXPECT_LE(t.table->pooledViewCount(), 6u);
  const auto rows = t.table->rowsWithViews();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), 49 * 37 / 20);
  // A cell sits in its row view, and the row view in the table.
  auto cell = t.table->viewAtColumn(0, rows.front(), false);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->superview(), t.table->rowViewAtRow(rows.front(), false));
  EXPECT_EQ(t.table->viewAtColumn(0, 0, false), nullptr);
}

// A builder registered for an identifier stands in for the nib: it runs only while the
// pool holds no view of that identifier, and its views take the identifier.
TEST(TableView, ARegisteredBuilderMakesViewsOnlyWhenThePoolHasNone) {
  ScrolledTable t;
  int built = 0;
  t.table->registerViewBuilder("built", [&built] {
    ++built;
    return std::make_shared<NSTableCellView>();
  });
  auto first = t.table->makeViewWithIdentifier("built", nullptr);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->identifier(), "built");
  EXPECT_EQ(built, 1);
  EXPECT_EQ(t.table->makeViewWithIdentifier("other", nullptr), nullptr) << "no builder, no view";
  // The table's own rows pool their "cell" views on reload; the builder is not asked for them.
  t.table->reloadData();
  EXPECT_EQ(built, 1);
  t.table->registerViewBuilder("built", nullptr);
  EXPECT_EQ(t.table->makeViewWithIdentifier("built", nullptr), nullptr);
  EXPECT_EQ(built, 1);
}

TEST(TableView, SelectionAsksTheDelegateAndTellsTheRowViews) {
  ScrolledTable t;
  t.source->refuse = 2;
  t.table->selectRow(1);
  t.table->selectRow(1);  // again: no change
  t.table->selectRow(2);  // refused
  t.table->selectRow(500);
  EXPECT_EQ(t.table->selectedRow(), 1);
  EXPECT_TRUE(t.table->rowViewAtRow(1, false)->isSelected());
  t.table->selectRow(3);
  EXPECT_FALSE(t.table->rowViewAtRow(1, false)->isSelected());
  EXPECT_TRUE(t.table->rowViewAtRow(3, false)->isSelected());
  t.table->deselectAll();
  EXPECT_EQ(t.source->selections, (std::vector<long>{1, 3, -1}));
}

TEST(TableView, ClicksSelectAndRightClicksShowTheMenuForTheEvent) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 200, 100));
  ScrolledTable t;
  window->contentView()->addSubview(t.scroll);
  // Window y 95 is the table's first row (the table is flipped inside the clip view).
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {10, 95}, 0, 1, window));
  EXPECT_EQ(t.table->selectedRow(), 0);
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::kRightMouseDown, {10, 95}, 0, 1, window));
  EXPECT_EQ(t.table->contextMenusShown(), 0u) << "no menu was set";
  t.table->setMenu(NSMenu::make());
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::kRightMouseDown, {10, 95}, 0, 1, window));
  EXPECT_EQ(t.table->contextMenusShown(), 1u);
}

TEST(TableView, ScrollWheelStaysBetweenTopAndEnd) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 200, 100));
  ScrolledTable t;
  window->contentView()->addSubview(t.scroll);
  struct Case {
    double delta;
    double offset;
  };
  // Positive turns towards the top.
  for (const Case& c : {Case{10, 0}, Case{-30, 30}, Case{-5000, 1900}, Case{-10, 1900}, Case{25, 1875}}) {
    window->sendEvent(*NSEvent::scrollWheelEvent({50, 50}, c.delta, 0, window));
    EXPECT_EQ(t.scroll->contentView()->bounds().origin.y, c.offset) << c.delta;
  }
  EXPECT_EQ(t.table->rowsWithViews().front(), 1875 / 20);
  EXPECT_EQ(t.table->rowsWithViews().back(), 1974 / 20);
}

class OutlineTree final : public NSObject, public NSOutlineViewDataSource, public NSOutlineViewDelegate {
 public:
  // Two roots "a" and "b"; "a" has children "a0" and "a1".
  Id a = NSString::from("a"), b = NSString::from("b"), a0 = NSString::from("a0"), a1 = NSString::from("a1");
  long outlineViewNumberOfChildrenOfItem(NSOutlineView&, const Id& item) override {
    return !item ? 2 : item == a ? 2 : 0;
  }
  Id outlineViewChildOfItem(NSOutlineView&, long index, const Id& item) override {
    if (!item) return index == 0 ? a : b;
    return index == 0 ? a0 : a1;
  }
  bool outlineViewIsItemExpandable(NSOutlineView&, const Id& item) override { return item == a; }
};

TEST(OutlineView, ExpandedItemsShowTheirChildrenBelowThem) {
  auto outline = NSOutlineView::make(NSMakeRect(0, 0, 100, 200));
  auto tree = std::make_shared<OutlineTree>();
  outline->addTableColumn(NSTableColumn::make("c"));
  outline->setOutlineDataSource(tree);
  outline->setOutlineDelegate(tree);
  outline->reloadData();
  EXPECT_EQ(outline->numberOfRows(), 2);
  outline->expandItem(tree->b);  // not expandable
  EXPECT_EQ(outline->numberOfRows(), 2);
  outline->expandItem(tree->a);
  ASSERT_EQ(outline->numberOfRows(), 4);
  EXPECT_EQ(outline->itemAtRow(1), tree->a0);
  EXPECT_EQ(outline->levelForRow(2), 1);
  EXPECT_EQ(outline->rowForItem(tree->b.get()), 3);
  EXPECT_EQ(outline->itemAtRow(4), nullptr);
  outline->collapseItem(tree->a.get());
  EXPECT_EQ(outline->numberOfRows(), 2);
}

// The same tree with a cell for every row.
class OutlineTreeWithCells final : public NSObject, public NSOutlineViewDataSource, public NSOutlineViewDelegate {
 public:
  OutlineTree tree;
  long outlineViewNumberOfChildrenOfItem(NSOutlineView& o, const Id& item) override {
    return tree.outlineViewNumberOfChildrenOfItem(o, item);
  }
  Id outlineViewChildOfItem(NSOutlineView& o, long index, const Id& item) override {
    return tree.outlineViewChildOfItem(o, index, item);
  }
  bool outlineViewIsItemExpandable(NSOutlineView& o, const Id& item) override {
    return tree.outlineViewIsItemExpandable(o, item);
  }
  std::shared_ptr<NSView> outlineViewViewForTableColumn(NSOutlineView&, const std::shared_ptr<NSTableColumn>&,
                                                        const Id&) override {
    return std::make_shared<NSTableCellView>();
  }
};

// A plain outline shows its levels: each row's cell starts after its level's indent and
// the triangle's place, and an expandable row has a triangle that a click turns.
TEST(OutlineView, ChildRowsAreIndentedAndATriangleClickExpandsAndCollapses) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 200, 200));
  auto outline = NSOutlineView::make(NSMakeRect(0, 0, 200, 200));
  auto source = std::make_shared<OutlineTreeWithCells>();
  window->contentView()->addSubview(outline);
  outline->setRowHeight(20);
  outline->addTableColumn(NSTableColumn::make("c"));
  outline->setOutlineDataSource(source);
  outline->setOutlineDelegate(source);
  outline->reloadData();
  const OutlineTree& t = source->tree;
  auto cellX = [&](long row) {
    auto cell = outline->viewAtColumn(0, row, true);
    return cell ? cell->frame().origin.x : -1;
  };
  ASSERT_NE(outline->disclosureButtonAtRow(0), nullptr) << "a is expandable";
  EXPECT_EQ(outline->disclosureButtonAtRow(0)->frame(), NSMakeRect(0, 0, NSOutlineView::kDisclosureWidth, 20));
  EXPECT_EQ(outline->disclosureButtonAtRow(1), nullptr) << "b is a leaf";
  // A click in the middle of row 0's triangle, where the window shows it.
  auto click = [&] {
    auto triangle = outline->disclosureButtonAtRow(0);
    const NSRect at = triangle->convertRectToView(triangle->bounds(), nullptr);
    const NSPoint middle{at.origin.x + at.size.width / 2, at.origin.y + at.size.height / 2};
    window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, middle, 0, 1, window));
    window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseUp, middle, 0, 1, window));
  };
  click();
  ASSERT_TRUE(outline->isItemExpanded(t.a.get()));
  ASSERT_EQ(outline->numberOfRows(), 4);
  EXPECT_EQ(outline->disclosureButtonAtRow(0)->state(), NSControlStateValueOn);
  struct Case {
    double indentation;
    long row;
    double x;
  };
  for (const Case& c : {Case{16, 0, 16}, Case{16, 1, 32}, Case{16, 2, 32}, Case{16, 3, 16}, Case{10, 1, 26},
                        Case{10, 3, 16}, Case{0, 1, 16}}) {
    outline->setIndentationPerLevel(c.indentation);
    EXPECT_EQ(cellX(c.row), c.x) << "indentation " << c.indentation << " row " << c.row;
  }
  click();
  EXPECT_FALSE(outline->isItemExpanded(t.a.get()));
  EXPECT_EQ(outline->numberOfRows(), 2);
  EXPECT_EQ(outline->disclosureButtonAtRow(0)->state(), NSControlStateValueOff);
}

// A window resized wider or narrower lays the rows out again: their cells keep their
// level's indent.
TEST(OutlineView, AWidthChangeKeepsEachRowsIndent) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 200, 200));
  auto outline = NSOutlineView::make(NSMakeRect(0, 0, 200, 200));
  auto source = std::make_shared<OutlineTreeWithCells>();
  window->contentView()->addSubview(outline);
  outline->setRowHeight(20);
  outline->addTableColumn(NSTableColumn::make("c"));
  outline->setOutlineDataSource(source);
  outline->setOutlineDelegate(source);
  outline->reloadData();
  outline->expandItem(source->tree.a);
  ASSERT_EQ(outline->numberOfRows(), 4);
  struct Case {
    double width;
    long row;
    double x, cellWidth;
  };
  for (const Case& c : {Case{400, 0, 16, 384}, Case{400, 1, 32, 368}, Case{400, 3, 16, 384}, Case{120, 1, 32, 88},
                        Case{120, 2, 32, 88}}) {
    outline->setFrame(NSMakeRect(0, 0, c.width, 200));
    auto cell = outline->viewAtColumn(0, c.row, false);
    ASSERT_TRUE(cell) << c.row;
    EXPECT_EQ(cell->frame().origin.x, c.x) << "width " << c.width << " row " << c.row;
    EXPECT_EQ(cell->frame().size.width, c.cellWidth) << "width " << c.width << " row " << c.row;
  }
}

// The triangle shows which way it points: right while collapsed, down while expanded.
TEST(OutlineView, TheTrianglePointsDownWhileExpanded) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 100, 100));
  auto outline = NSOutlineView::make(NSMakeRect(0, 0, 100, 100));
  auto source = std::make_shared<OutlineTreeWithCells>();
  window->contentView()->addSubview(outline);
  outline->setRowHeight(20);
  outline->addTableColumn(NSTableColumn::make("c"));
  outline->setOutlineDataSource(source);
  outline->setOutlineDelegate(source);
  outline->reloadData();
  // Dark pixels of the triangle's box, column by column: a right-pointing one narrows to
  // the right, a down-pointing one is widest at its top.
  auto darkInRow = [&](double dy) {
    // dy points below the top of row 0's triangle, in the picture (y down).
    auto triangle = outline->disclosureButtonAtRow(0);
    const NSRect at = triangle->convertRectToView(triangle->bounds(), nullptr);
    const double y = window->contentView()->frame().size.height - (at.origin.y + at.size.height) + dy;
    cairo_surface_t* surface = Renderer::renderWindow(*window);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int dark = 0;
    for (int x = 0; x < 16; ++x) {
      const uint32_t pixel = *reinterpret_cast<const uint32_t*>(data + int(y) * stride + x * 4);
      const int grey = int(((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff)) / 3;
      dark += grey < 0xa0 ? 1 : 0;
    }
    cairo_surface_destroy(surface);
    return dark;
  };
  const int collapsedTop = darkInRow(7), collapsedMiddle = darkInRow(10);
  EXPECT_GT(collapsedMiddle, collapsedTop) << "pointing right: widest across its middle";
  outline->expandItem(source->tree.a);
  const int expandedTop = darkInRow(8), expandedBottom = darkInRow(13);
  EXPECT_GT(expandedTop, expandedBottom) << "pointing down: widest at its top";
}

}  // namespace

namespace {

TEST(Scroller, DraggingTheKnobAndClickingTheTrackScroll) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 200, 100));
  ScrolledTable t;
  t.scroll->setHasVerticalScroller(true);
  window->contentView()->addSubview(t.scroll);
  auto scroller = t.scroll->verticalScroller();
  ASSERT_TRUE(scroller && !scroller->isHidden());
  // 100 of 2000 points show: the knob is the 20-point minimum at the top.
  EXPECT_EQ(scroller->knobRect(), NSMakeRect(0, 0, NSScroller::kWidth, 20));
  auto at = [&](NSEventType type, double knobY) {
    window->sendEvent(*NSEvent::mouseEvent(type, {195, 100 - knobY}, 0, 1, window));
  };
  at(NSEventType::kLeftMouseDown, 5);
  at(NSEventType::kLeftMouseDragged, 45);  // 40 of 80 points: half way
  EXPECT_EQ(t.scroll->contentView()->bounds().origin.y, 950);
  at(NSEventType::kLeftMouseDragged, 500);  // past the end
  at(NSEventType::kLeftMouseUp, 500);
  EXPECT_EQ(t.scroll->contentView()->bounds().origin.y, 1900);
  EXPECT_EQ(scroller->knobRect().origin.y, 80);
  at(NSEventType::kLeftMouseDown, 10);  // the track above the knob: a page up
  EXPECT_EQ(t.scroll->contentView()->bounds().origin.y, 1800);
  t.source->rows = 3;
  t.table->reloadData();
  EXPECT_TRUE(scroller->isHidden()) << "nothing to scroll";
}

}  // namespace

namespace {

// A delegate that never takes views back from the table: it makes a fresh cell and row
// view, each with an identifier, for every row it is asked for.
class FreshViewsSource final : public NSObject, public NSTableViewDataSource, public NSTableViewDelegate {
 public:
  long numberOfRowsInTableView(NSTableView&) override { return 1000; }
  double tableViewHeightOfRow(NSTableView&, long) override { return 20; }
  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView&, const std::shared_ptr<NSTableColumn>&,
                                                      long) override {
    auto cell = std::make_shared<NSTableCellView>();
    cell->setIdentifier("cell");
    return cell;
  }
  std::shared_ptr<NSTableRowView> tableViewRowViewForRow(NSTableView&, long) override {
    auto row = std::make_shared<NSTableRowView>();
    row->setIdentifier("rowView");
    return row;
  }
};

TEST(TableView, ViewsNobodyTakesBackDoNotPileUp) {
  auto scroll = NSScrollView::make(NSMakeRect(0, 0, 200, 100));
  auto table = NSTableView::make();
  auto source = std::make_shared<FreshViewsSource>();
  scroll->setDocumentView(table);
  table->addTableColumn(NSTableColumn::make("only"));
  table->setFrame(NSMakeRect(0, 0, 200, 0));
  table->setDelegate(source);
  table->setDataSource(source);
  struct Case {
    const char* name;
    std::function<void(int)> step;
  };
  const Case cases[] = {
      {"scrolling", [&](int i) { scroll->contentView()->setBoundsAndNotify(NSMakeRect(0, (i % 500) * 37.0, 200, 100)); }},
      {"reloading", [&](int) { table->reloadData(); }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    for (int i = 0; i < 2000; ++i) test.step(i);
    // Six rows in sight, a row view and a cell each: a few screens' worth at most.
    EXPECT_LE(table->pooledViewCount(), 64u);
  }
}

}  // namespace

namespace {

// A list scrolled down that then gets fewer rows shows its rows again, from the top
// when they no longer fill it, as it would after being scrolled there.
TEST(TableView, ARowCountThatShrinksPullsTheScrolledListBack) {
  struct Case {
    long rows;
    double offset;  // the list is 100 high, rows 20
    long firstInSight;
  };
  for (const Case& c : {Case{3, 0, 0}, Case{10, 100, 5}, Case{60, 1000, 50}}) {
    SCOPED_TRACE(c.rows);
    ScrolledTable t;
    t.scroll->contentView()->setBoundsAndNotify(NSMakeRect(0, 1000, 200, 100));
    t.source->rows = c.rows;
    t.table->reloadData();
    EXPECT_EQ(t.scroll->contentView()->bounds().origin.y, c.offset);
    ASSERT_FALSE(t.table->rowsWithViews().empty());
    EXPECT_EQ(t.table->rowsWithViews().front(), c.firstInSight);
  }
}

}  // namespace

namespace {

// Rows painted solid, so any that strays out of the scroll view shows.
class PaintedRows final : public NSObject, public NSTableViewDataSource, public NSTableViewDelegate {
 public:
  long numberOfRowsInTableView(NSTableView&) override { return 100; }
  double tableViewHeightOfRow(NSTableView&, long) override { return 20; }
  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView& table, const std::shared_ptr<NSTableColumn>&,
                                                      long) override {
    if (auto view = table.makeViewWithIdentifier("cell", this)) return view;
    auto cell = std::make_shared<NSTableCellView>();
    cell->setIdentifier("cell");
    cell->layer().backgroundColor = NSColor::colorWithRGBA(1, 0, 0, 1);
    return cell;
  }
};

uint32_t PixelAt(cairo_surface_t* s, int x, int y) {
  const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

TEST(TableView, RowsScrolledUpNeverPaintOverTheHeaderAboveTheScrollView) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 200, 150));
  auto header = NSView::make(NSMakeRect(0, 100, 200, 50));
  header->layer().backgroundColor = NSColor::colorWithRGBA(0, 0, 1, 1);
  auto scroll = NSScrollView::make(NSMakeRect(0, 0, 200, 100));
  auto table = NSTableView::make();
  auto rows = std::make_shared<PaintedRows>();
  scroll->setDocumentView(table);
  table->addTableColumn(NSTableColumn::make("only"));
  table->setFrame(NSMakeRect(0, 0, 200, 0));
  table->setDelegate(rows);
  table->setDataSource(rows);
  table->reloadData();
  window->contentView()->addSubview(header);
  window->contentView()->addSubview(scroll);
  // Ten rows and a half down: a row straddles the scroll view's top edge.
  scroll->scrollToOffsetY(10 * 20 + 10);
  NSRunLoop::runUntilIdle();
  cairo_surface_t* picture = Renderer::renderWindow(*window);
  cairo_surface_flush(picture);
  int headerRed = 0, rowsRed = 0;
  for (int y = 0; y < 50; ++y)  // picture rows from the top: the header
    for (int x = 0; x < 200; x += 5) headerRed += PixelAt(picture, x, y) != 0x0000FF;
  for (int y = 50; y < 150; ++y) rowsRed += PixelAt(picture, 100, y) == 0xFF0000;
  cairo_surface_destroy(picture);
  EXPECT_EQ(headerRed, 0) << "header pixels painted over";
  EXPECT_GT(rowsRed, 50) << "the rows show in the scroll view";
  // A click there reaches the header, not the row under it.
  EXPECT_EQ(window->contentView()->hitTest({100, 105}), header);
}

}  // namespace

namespace {

// A view that says whether the pointer is over it, as a row's hover tint does.
class HoverView final : public NSView {
 public:
  using NSView::NSView;
  bool hovered = false;
  void mouseEntered(const NSEvent&) override { hovered = true; }
  void mouseExited(const NSEvent&) override { hovered = false; }
};

TEST(Tracking, AViewScrolledOrMovedFromUnderAStillPointerLosesItsHover) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 200, 150));
  auto scroll = NSScrollView::make(NSMakeRect(0, 0, 200, 100));
  auto document = NSView::make(NSMakeRect(0, 0, 200, 400));
  auto row = std::make_shared<HoverView>(NSMakeRect(0, 40, 200, 20));
  row->addTrackingArea(std::make_shared<NSTrackingArea>(
      NSRect{}, NSTrackingMouseEnteredAndExited | NSTrackingActiveAlways | NSTrackingInVisibleRect, row, nullptr));
  document->addSubview(row);
  scroll->setDocumentView(document);
  window->contentView()->addSubview(scroll);
  auto move = [&](NSPoint at) {
    NSApplication::shared()->sendEvent(*NSEvent::mouseEvent(NSEventType::kMouseMoved, at, 0, 0, window));
  };
  move({100, 50});
  ASSERT_TRUE(row->hovered);
  // Scrolled: the row leaves the pointer, which has not moved.
  scroll->scrollToOffsetY(30);
  NSRunLoop::runUntilIdle();
  EXPECT_FALSE(row->hovered) << "after a scroll";
  scroll->scrollToOffsetY(0);
  NSRunLoop::runUntilIdle();
  EXPECT_TRUE(row->hovered) << "scrolled back";
  // Moved by layout (or handed to another row's place on reuse).
  row->setFrameOrigin({0, 200});
  NSRunLoop::runUntilIdle();
  EXPECT_FALSE(row->hovered) << "after a move";
  // Where a clip view cuts a view off, the pointer is not over it.
  row->setFrameOrigin({0, 40});
  NSRunLoop::runUntilIdle();
  ASSERT_TRUE(row->hovered);
  move({100, 120});  // above the scroll view, where the row would lie unclipped at 30 down
  scroll->scrollToOffsetY(0);
  row->setFrame(NSMakeRect(0, 90, 200, 40));  // reaching out above the clip view's top
  NSRunLoop::runUntilIdle();
  EXPECT_FALSE(row->hovered) << "outside the clip view";
}

}  // namespace

namespace {

// A row view that keeps presses to itself, as a list's own row views may.
class SilentRowView final : public NSTableRowView {
 public:
  void mouseDown(const NSEvent&) override {}
};

class PressSink final : public NSResponder {
 public:
  bool performAction(const std::string& action, const Id&) override {
    if (action != "hit:") return false;
    ++hits;
    return true;
  }
  int hits = 0;
};

// Three rows, each a label from x 0 to 100 and a button from 150 to 190.
class ControlRowsSource final : public NSObject, public NSTableViewDataSource, public NSTableViewDelegate {
 public:
  long numberOfRowsInTableView(NSTableView&) override { return 3; }
  double tableViewHeightOfRow(NSTableView&, long) override { return 20; }
  std::shared_ptr<NSTableRowView> tableViewRowViewForRow(NSTableView&, long) override {
    return std::make_shared<SilentRowView>();
  }
  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView&, const std::shared_ptr<NSTableColumn>&,
                                                      long) override {
    auto cell = std::make_shared<NSTableCellView>();
    auto label = NSTextField::make(NSMakeRect(0, 0, 100, 20));
    label->setEditable(false);
    label->setSelectable(false);
    label->setStringValue("member");
    cell->addSubview(label);
    auto button = NSButton::make(NSMakeRect(150, 0, 40, 20));
    button->setTarget(sink);
    button->setAction("hit:");
    cell->addSubview(button);
    return cell;
  }
  std::shared_ptr<PressSink> sink = std::make_shared<PressSink>();
};

TEST(TableView, APressOnARowsLabelSelectsItAndAPressOnItsButtonClicksTheButton) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 200, 100));
  auto scroll = NSScrollView::make(NSMakeRect(0, 0, 200, 100));
  auto table = NSTableView::make();
  auto source = std::make_shared<ControlRowsSource>();
  scroll->setDocumentView(table);
  table->addTableColumn(NSTableColumn::make("only"));
  table->setFrame(NSMakeRect(0, 0, 200, 0));
  table->setDelegate(source);
  table->setDataSource(source);
  table->reloadData();
  window->contentView()->addSubview(scroll);
  // Window y 75 is the second row (the table is flipped inside the clip view).
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {10, 75}, 0, 1, window));
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseUp, {10, 75}, 0, 1, window));
  EXPECT_EQ(table->selectedRow(), 1) << "the row view keeps presses to itself, yet the table selects";
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {170, 55}, 0, 1, window));
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseUp, {170, 55}, 0, 1, window));
  EXPECT_EQ(source->sink->hits, 1) << "the third row's button";
  EXPECT_EQ(table->selectedRow(), 1) << "a press on a control selects nothing";
}

}  // namespace
