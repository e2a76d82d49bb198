/*
 * Builds a window with a long paging list on the left and a flat table and a two-level outline on
 * the right. The paging list answers a request for more rows with a delayed task that appends
 * them, reloads and reports the result. One object serves both right-hand lists as data source,
 * delegate and receiver of clicks. The page's callbacks put the windows in order and report
 * scrolling, while a key monitor moves the key window. Everything observed goes out through
 * GalleryReport.
 */
#include "tools/uigallery/GalleryPage.h"

#include <string>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSScrollView.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSValue.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLTableBoxViewController.h"
#include "ui/foundation/widgets/BLTableCellView.h"
#include "ui/foundation/widgets/KQOutlineView.h"
#include "ui/foundation/widgets/KQTableRowView.h"
#include "ui/foundation/widgets/KQTableView.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {

constexpr int kGalleryListRows = 10000;
constexpr int kGalleryMoreRows = 20;
constexpr uint32_t kGalleryFetchMs = 100;

// Titles count from one while the index counts from zero: index 0 is "Meeting 1", and the last
// initial row, index 9999, is "Meeting 10000".
std::shared_ptr<BLDBModel> GalleryRowModel(int index) {
  auto model = BLDBModel::make();
  model->userInfo = NSString::from("Meeting " + std::to_string(index + 1));
  return model;
}

// Fetches more rows a little later, as a list page does from the server.
class GalleryLoadingBox final : public BLTableBoxView {
 public:
  void loadMoreAction(BLTableBoxView&) override {
    // Reports the count before anything is added, so the first request gives "loadmore 10000".
    GalleryReport("loadmore " + std::to_string(dataSources()->count()));
    // The delayed task holds the box weakly: a page closed in the meantime is not kept alive by
    // it, and the task then ends without a report.
    std::weak_ptr<GalleryLoadingBox> weak = std::static_pointer_cast<GalleryLoadingBox>(shared_from_this());
    NSRunLoop::postAfter(kGalleryFetchMs, [weak] {
      auto box = weak.lock();
      if (!box) return;
      // Counted when the task runs, not when it was posted, so numbering continues from what is
      // there: from 10000 rows it adds "Meeting 10001" to "Meeting 10020".
      const int first = int(box->dataSources()->count());
      for (int i = 0; i < kGalleryMoreRows; ++i) box->dataSources()->addObject(GalleryRowModel(first + i));
      box->reloadData();
      // Cleared only after the new rows are in the table, so the box counts as loading until the
      // reload is done.
      box->setIsLoading(false);
      auto table = box->tableView();
      // The lower edge of what is visible, in the list's coordinates. Probing half a point to
      // either side names the rows that meet there: with rows 40 high and the edge at 800, 799.5
      // lies in row 19 and 800.5 in row 20.
      const double bottom = box->bl_contentOffset().y + box->frame().size.height;
      GalleryReport("loaded rows " + std::to_string(table->numberOfRows()) + " bottom " +
                    std::to_string(table->rowAtPoint({1, bottom - 0.5})) + " next " +
                    std::to_string(table->rowAtPoint({1, bottom + 0.5})));
    });
  }
};

// The right-click lists' data, delegate and menu owner: reports what reaches it.
class GalleryRightClickLists final : public NSObject,
                                     public NSTableViewDataSource,
                                     public NSTableViewDelegate,
                                     public NSOutlineViewDataSource,
                                     public NSOutlineViewDelegate,
                                     public KQTableViewDelegate,
                                     public KQOutlineViewDelegate {
 public:
  // The items are made once and handed out again on every request, because RootIndex recognises a
  // folder by its object and not by its text. The folder count here must agree with the size of
  // m_children.
  GalleryRightClickLists() {
    for (int i = 0; i < 3; ++i) {
      m_roots.push_back(NSString::from("Folder " + std::to_string(i + 1)));
      for (int j = 0; j < 3; ++j) m_children[i].push_back(NSString::from("Document " + std::to_string(i + 1) + "." + std::to_string(j + 1)));
    }
  }
  const Id& root(int i) const { return m_roots[size_t(i)]; }

  long numberOfRowsInTableView(NSTableView&) override { return 7; }
  double tableViewHeightOfRow(NSTableView&, long) override { return 24; }
  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView& table, const std::shared_ptr<NSTableColumn>&,
                                                      long row) override {
    return Cell(table, "Member " + std::to_string(row + 1));
  }
  std::shared_ptr<NSTableRowView> tableViewRowViewForRow(NSTableView& table, long) override { return RowView(table); }

  long outlineViewNumberOfChildrenOfItem(NSOutlineView&, const Id& item) override {
    // A null item stands for the outline's invisible root, whose children are the three folders.
    if (!item) return long(m_roots.size());
    const int at = RootIndex(item);
    // A document is not found among the folders and so has no children, which limits the tree to
    // two levels.
    return at < 0 ? 0 : long(m_children[at].size());
  }
  Id outlineViewChildOfItem(NSOutlineView&, long index, const Id& item) override {
    if (!item) return m_roots[size_t(index)];
    // The item must be a folder here, as RootIndex gives -1 for anything else. This relies on the
    // outline asking for children only where the count above is not zero.
    return m_children[RootIndex(item)][size_t(index)];
  }
  bool outlineViewIsItemExpandable(NSOutlineView&, const Id& item) override { return RootIndex(item) >= 0; }
  double outlineViewHeightOfRowByItem(NSOutlineView&, const Id&) override { return 24; }
  std::shared_ptr<NSView> outlineViewViewForTableColumn(NSOutlineView& outline, const std::shared_ptr<NSTableColumn>&,
                                                        const Id& item) override {
    // The indent is part of the cell's text: a document becomes "    Document 1.2", while a folder
    // at level 0 gets none.
    const std::string indent(outline.levelForRow(outline.rowForItem(item.get())) > 0 ? "    " : "");
    return Cell(outline, indent + item->description());
  }
  std::shared_ptr<NSTableRowView> outlineViewRowViewForItem(NSOutlineView& outline, const Id&) override {
    return RowView(outline);
  }

  // Reported rows count from zero but the names from one, so "table menu 0" is a click on "Member
  // 1".
  void menuWhenRClickedInRow(KQTableView&, long row) override { GalleryReport("table menu " + std::to_string(row)); }
  void menuWhenRClickedInRow(KQOutlineView&, long row, NSPoint) override {
    GalleryReport("outline menu " + std::to_string(row));
  }
  void outlineViewLeftClick(KQOutlineView&, long row) override { GalleryReport("outline left " + std::to_string(row)); }

 private:
  // Compares the pointers, so another string object with the same text is not found.
  int RootIndex(const Id& item) const {
    for (size_t i = 0; i < m_roots.size(); ++i)
      if (m_roots[i] == item) return int(i);
    return -1;
  }
  static std::shared_ptr<NSView> Cell(NSTableView& table, const std::string& text) {
    // The cast gives null when no used cell is waiting, and a new one is then made. It needs the
    // same identifier, or it would not be found for reuse later.
    auto cell = std::dynamic_pointer_cast<BLTableCellView>(table.makeViewWithIdentifier("galleryCell", nullptr));
    if (!cell) {
      cell = BLTableCellView::create();
      cell->setIdentifier("galleryCell");
    }
    // Set for reused cells as well, which still carry the text of the row they showed before.
    cell->textLabel()->setStringValue(text);
    return cell;
  }
  static std::shared_ptr<NSTableRowView> RowView(NSTableView& table) {
    if (auto reused = std::dynamic_pointer_cast<NSTableRowView>(table.makeViewWithIdentifier("rowView", nullptr)))
      return reused;
    auto row = KQTableRowView::make(NSMakeRect(0, 0, table.frame().size.width, 24));
    row->setIdentifier("rowView");
    // The colour is the same for every row, so it is set once here and a reused row view needs no
    // update.
    row->setColor(kq_rgbByHexString("DCE8F5"));
    return row;
  }
  std::vector<Id> m_roots;
  std::vector<Id> m_children[3];
};

// Wraps a table or outline in a scroll view with a single column. The header is given no height,
// so no column title shows above the rows.
std::shared_ptr<NSScrollView> GalleryScrolled(const std::shared_ptr<NSTableView>& list, NSRect frame) {
  auto scroll = NSScrollView::make(frame);
  list->setFrame(NSMakeRect(0, 0, frame.size.width, 0));
  list->addTableColumn(NSTableColumn::make("only"));
  list->headerView()->setFrameSize({frame.size.width, 0});
  scroll->setDocumentView(list);
  scroll->setHasVerticalScroller(true);
  return scroll;
}

}  // namespace

// A list of 10,000 meetings that fetches 20 more at its end, under a column-title bar of
// three keys; beside it a member table and a document tree with their own context
// menus. Typing "k" makes a second window key, so that the list's window is not.
// Reports "loadmore COUNT", "loaded rows N bottom ROW next ROW", "list offset Y" and
// what reaches the right-click lists' delegate.
GalleryPage MakeListsPage() {
  GalleryPage page;
  page.window = NSWindow::make(NSMakeRect(0, 40, 600, 440));
  page.window->setBackgroundColor(kq_rgbByHexString("F2F4F7"));
  auto root = page.window->contentView();

  auto controller = BLViewController::create<BLTableBoxViewController>();
  auto box = BLTableBoxView::create<GalleryLoadingBox>();
  controller->setTableBoxView(box);
  controller->setHeaderViewHeight(24);
  controller->view()->setFrame(NSMakeRect(0, 0, 320, 440));
  root->addSubview(controller->view());
  controller->cellTitleView()->setTitles({"Gallery_Lists_Name", "Gallery_Lists_Time", "Gallery_Lists_State"});
  for (int i = 0; i < kGalleryListRows; ++i) box->dataSources()->addObject(GalleryRowModel(i));
  box->setIsAILoadMore(true);

  auto lists = std::make_shared<GalleryRightClickLists>();
  auto table = KQTableView::make();
  table->setDataSource(lists);
  table->setDelegate(lists);
  table->setKqTableViewDelegate(lists);
  auto tableScroll = GalleryScrolled(table, NSMakeRect(330, 230, 260, 200));
  auto outline = KQOutlineView::make();
  outline->setOutlineDataSource(lists);
  outline->setOutlineDelegate(lists);
  outline->setKqOutlineViewDelegate(lists);
  auto outlineScroll = GalleryScrolled(outline, NSMakeRect(330, 10, 260, 200));
  root->addSubview(tableScroll);
  root->addSubview(outlineScroll);

  // Layout comes before the reloads, so that the lists load their rows at their final sizes.
  root->layoutSubtreeIfNeeded();
  box->reloadData();
  table->reloadData();
  outline->reloadData();
  // Has to follow the reload, which is when the outline learns of its folders. Opening the first
  // one gives six rows: Folder 1 at 0, its documents at 1 to 3, Folder 2 at 4 and Folder 3 at 5.
  outline->expandItem(lists->root(0));

  auto other = NSWindow::make(NSMakeRect(0, 0, 60, 30));
  page.otherWindows = {{"other", other}};
  static Id otherKey;
  otherKey = NSEvent::addLocalMonitorForEventsMatchingMask(
      NSEventMaskFromType(NSEventType::kKeyDown), [other](const std::shared_ptr<NSEvent>& event) {
        // Returning the event passes it on to the window as usual; the empty pointer further down
        // swallows the "k", so no view receives it.
        if (event->charactersIgnoringModifiers() != "k") return event;
        other->makeKeyAndOrderFront();
        GalleryReport("other key");
        return std::shared_ptr<NSEvent>();
      });
  // The list's window comes last so that it ends up key, with the small window already on screen
  // for the "k" switch.
  page.shown = [window = page.window, other] {
    other->makeKeyAndOrderFront();
    window->makeKeyAndOrderFront();
  };
  // Where the list is scrolled to, whenever that changes.
  page.tick = [weak = std::weak_ptr<BLTableBoxView>(box), last = -1.0]() mutable {
    // Starting from -1 makes the first tick report even a list at offset 0. The comparison uses
    // the exact offset but the report drops the fraction, so a move from 12.2 to 12.7 prints "list
    // offset 12" twice.
    auto list = weak.lock();
    if (!list || list->bl_contentOffset().y == last) return;
    last = list->bl_contentOffset().y;
    GalleryReport("list offset " + std::to_string(long(last)));
  };
  // The data object is kept here along with the controller, so it lives as long as the page
  // however the lists hold it.
  page.owners = {controller, lists};
  page.textViews = {};
  page.namedViews = {{"list", box}, {"titles", controller->cellTitleView()}, {"table", tableScroll},
                     {"outline", outlineScroll}};
  // A box without a vertical scroller simply leaves the name "scroller" out.
  if (auto scroller = box->verticalScroller()) page.namedViews.push_back({"scroller", scroller});
  return page;
}

// The numbers that grow when a draw leaks: tracking areas in the page, event monitors.
size_t GalleryTrackingAreaCount(const NSView& view) {
  // Adds up the whole subtree: a view with two areas and two subviews with one each gives 4.
  size_t n = view.trackingAreas().size();
  for (const auto& sub : view.subviews()) n += GalleryTrackingAreaCount(*sub);
  return n;
}
// Counts for the whole application, not for one page, so the lists page's "k" monitor is included
// while it is installed.
size_t GalleryMonitorCount() { return NSApplication::shared()->monitorCount(); }
