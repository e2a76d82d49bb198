// Lists that open their own context menus: which clicks reach the delegate, and when.
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>
#include <vector>

#include "platform/appkit/NSScrollView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSValue.h"
#include "ui/foundation/widgets/KQOutlineView.h"
#include "ui/foundation/widgets/KQTableRowView.h"
#include "ui/foundation/widgets/KQTableView.h"

namespace {

class ClickLog final : public NSObject,
                       public KQTableViewDelegate,
                       public KQOutlineViewDelegate,
                       public NSTableViewDataSource,
                       public NSOutlineViewDataSource {
 public:
  std::vector<std::string> calls;
  void menuWhenRClickedInRow(KQTableView& table, long row) override {
    calls.push_back("menu " + std::to_string(row) + " selected " + std::to_string(table.selectedRow()));
  }
  void menuWhenRClickedInRow(KQOutlineView&, long row, NSPoint point) override {
    calls.push_back("menu " + std::to_string(row) + " at " + std::to_string(int(point.y)));
  }
  void outlineViewLeftClick(KQOutlineView&, long row) override { calls.push_back("left " + std::to_string(row)); }
  long numberOfRowsInTableView(NSTableView&) override { return 3; }
  long outlineViewNumberOfChildrenOfItem(NSOutlineView&, const Id& item) override { return item ? 0 : 3; }
  Id outlineViewChildOfItem(NSOutlineView&, long index, const Id&) override {
    return NSNumber::numberWithInteger(index);
  }
};

// Window y for a list y: the list is the document of a scroll view filling the window.
constexpr double kWindowHeight = 100;
NSEventRef Click(NSEventType type, uint64_t flags, double listY, const NSWindowRef& window) {
  return NSEvent::mouseEvent(type, {10, kWindowHeight - listY}, flags, 1, window);
}

struct ClickCase {
  const char* name;
  NSEventType type;
  uint64_t flags;
  double listY;  // rows are 20 high: 3 rows end at 60
  std::vector<std::string> calls;
};

TEST(RightClickLists, TableTellsItsDelegateOfRightAndControlClicksOnRows) {
  const uint64_t ctrl = NSEventModifierFlagControl;
  const ClickCase cases[] = {
      {"control-click selects the row, then tells once", NSEventType::kLeftMouseDown, ctrl, 30, {"menu 1 selected 1"}},
      {"right click tells from menuForEvent", NSEventType::kRightMouseDown, 0, 50, {"menu 2 selected -1"}},
      {"plain click only selects", NSEventType::kLeftMouseDown, 0, 30, {}},
      {"control-click below the rows", NSEventType::kLeftMouseDown, ctrl, 80, {}},
      {"right click below the rows", NSEventType::kRightMouseDown, 0, 80, {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    auto window = NSWindow::make(NSMakeRect(0, 0, 200, kWindowHeight));
    auto table = KQTableView::make(NSMakeRect(0, 0, 200, kWindowHeight));
    table->setRowHeight(20);
    table->addTableColumn(NSTableColumn::make("c"));
    auto log = std::make_shared<ClickLog>();
    table->setDataSource(log);
    table->setKqTableViewDelegate(log);
    table->setMenu(NSMenu::make());  // a platform menu that must never show
    auto scroll = NSScrollView::make(NSMakeRect(0, 0, 200, kWindowHeight));
    scroll->setDocumentView(table);
    window->contentView()->addSubview(scroll);
    table->reloadData();
    window->sendEvent(*Click(test.type, test.flags, test.listY, window));
    EXPECT_EQ(log->calls, test.calls);
    EXPECT_EQ(table->contextMenusShown(), 0u);
  }
}

TEST(RightClickLists, OutlineTellsLeftClicksAndMenusApart) {
  const uint64_t ctrl = NSEventModifierFlagControl;
  const ClickCase cases[] = {
      {"left click", NSEventType::kLeftMouseDown, 0, 10, {"left 0"}},
      {"control-click calls only the menu method", NSEventType::kLeftMouseDown, ctrl, 45, {"menu 2 at 45"}},
      {"right click", NSEventType::kRightMouseDown, 0, 25, {"menu 1 at 25"}},
      {"left click below the rows", NSEventType::kLeftMouseDown, 0, 70, {}},
      {"right click below the rows", NSEventType::kRightMouseDown, 0, 70, {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    auto window = NSWindow::make(NSMakeRect(0, 0, 200, kWindowHeight));
    auto outline = KQOutlineView::make(NSMakeRect(0, 0, 200, kWindowHeight));
    outline->setRowHeight(20);
    outline->addTableColumn(NSTableColumn::make("c"));
    auto log = std::make_shared<ClickLog>();
    outline->setOutlineDataSource(log);
    outline->setKqOutlineViewDelegate(log);
    auto scroll = NSScrollView::make(NSMakeRect(0, 0, 200, kWindowHeight));
    scroll->setDocumentView(outline);
    window->contentView()->addSubview(scroll);
    outline->reloadData();
    window->sendEvent(*Click(test.type, test.flags, test.listY, window));
    EXPECT_EQ(log->calls, test.calls);
    EXPECT_EQ(outline->contextMenusShown(), 0u);
  }
}

TEST(RightClickLists, ListsDoNotKeepTheirDelegatesAlive) {
  auto table = KQTableView::make();
  auto outline = KQOutlineView::make();
  auto log = std::make_shared<ClickLog>();
  std::weak_ptr<ClickLog> watch = log;
  table->setKqTableViewDelegate(log);
  outline->setKqOutlineViewDelegate(log);
  log.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(outline->kqOutlineViewDelegate(), nullptr);
}

uint32_t PixelAt(NSWindow& window, int x, int y) {
  cairo_surface_t* surface = Renderer::renderWindow(window);
  cairo_surface_flush(surface);
  const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  const uint32_t pixel = *reinterpret_cast<const uint32_t*>(row + x * 4) & 0xFFFFFF;
  cairo_surface_destroy(surface);
  return pixel;
}

TEST(RightClickLists, FlatRowSelectionColour) {
  struct Case {
    const char* name;
    NSColorRef color;
    NSTableViewSelectionHighlightStyle style;
    uint32_t pixel;
  };
  const Case cases[] = {
      {"no colour set", nullptr, NSTableViewSelectionHighlightStyle::kRegular, 0xF3F6FB},
      {"its own colour", NSColor::colorWithRGBA(1, 0, 0, 1), NSTableViewSelectionHighlightStyle::kRegular, 0xFF0000},
      {"highlight style none", nullptr, NSTableViewSelectionHighlightStyle::kNone, 0xFFFFFF},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    auto window = NSWindow::make(NSMakeRect(0, 0, 100, 40));
    window->setBackgroundColor(NSColor::whiteColor());
    auto row = KQTableRowView::make(NSMakeRect(0, 0, 100, 40));
    row->setColor(test.color);
    row->setSelectionHighlightStyle(test.style);
    row->setSelected(true);
    window->contentView()->addSubview(row);
    EXPECT_EQ(PixelAt(*window, 50, 20), test.pixel);
  }
}

}  // namespace
