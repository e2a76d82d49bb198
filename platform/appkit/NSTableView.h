#pragma once
// View-based tables: columns, a header view (height 0 hides it), and per row a row view
// holding one cell view per column, both asked of the delegate and made only for the
// rows in sight (the enclosing clip view's visible rectangle; every row without one).
// Rows that scroll out, and all rows on reload, return their views to a reuse pool keyed
// by identifier, which makeViewWithIdentifier hands out again (the owner names who
// would load the view from an interface file; the stand-in has none, so any owner gets it).
// A builder registered for an identifier stands in for that file: makeViewWithIdentifier
// runs it when the pool holds no view of the identifier. Selection of
// one row (asked of the delegate, told to the row view and to the delegate), row
// geometry (flipped: row 0 at the top), right-click context menus (menuForEvent).
// NSOutlineView shows a tree of items over the same rows.
// Leaves out: cell-based tables, several selections, sorting, column resizing and
// reordering, drag and drop, animated insertion and removal, type select.
// Threads: main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSView.h"

class NSTableView;
class NSNotification;

extern const char* const NSTableViewSelectionDidChangeNotification;

class NSTableColumn final : public NSObject {
 public:
  static std::shared_ptr<NSTableColumn> make(const std::string& identifier) {
    return std::make_shared<NSTableColumn>(identifier);
  }
  explicit NSTableColumn(std::string identifier) : m_identifier(std::move(identifier)) {}
  const std::string& identifier() const { return m_identifier; }
  const std::string& title() const { return m_title; }
  void setTitle(const std::string& title) { m_title = title; }
  double width() const { return m_width; }
  void setWidth(double width) { m_width = width; }

 private:
  std::string m_identifier;
  std::string m_title;
  double m_width = 0;  // 0: the table's width shared among the columns
};

class NSTableHeaderView final : public NSView {
 public:
  using NSView::NSView;
};

// The highlight a row view draws for its selection: none (-1) or regular (0).
enum class NSTableViewSelectionHighlightStyle : int { kNone = -1, kRegular = 0 };

class NSTableRowView : public NSView {
 public:
  using NSView::NSView;
  bool isSelected() const { return m_selected; }
  // Told by the table when its selection changes.
  virtual void setSelected(bool selected);
  NSTableViewSelectionHighlightStyle selectionHighlightStyle() const { return m_style; }
  void setSelectionHighlightStyle(NSTableViewSelectionHighlightStyle style) { m_style = style; }
  bool isEmphasized() const { return m_emphasized; }
  void setEmphasized(bool emphasized) { m_emphasized = emphasized; }
  // Draws the selection while selected; the platform's fill is its own blue.
  virtual void drawSelectionInRect(cairo_t* cr, NSRect dirtyRect);
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  bool isFlipped() const override { return true; }

 private:
  bool m_selected = false;
  bool m_emphasized = true;
  NSTableViewSelectionHighlightStyle m_style = NSTableViewSelectionHighlightStyle::kRegular;
};

class NSTableCellView : public NSView {
 public:
  using NSView::NSView;
  const Id& objectValue() const { return m_objectValue; }
  void setObjectValue(Id value) { m_objectValue = std::move(value); }

 private:
  Id m_objectValue;
};

enum NSTableViewAnimationOptions : unsigned {
  NSTableViewAnimationEffectNone = 0,
  NSTableViewAnimationEffectFade = 1,
  NSTableViewAnimationSlideUp = 0x10,
  NSTableViewAnimationSlideDown = 0x20,
};

class NSTableViewDataSource {
 public:
  virtual ~NSTableViewDataSource() = default;
  virtual long numberOfRowsInTableView(NSTableView& tableView) = 0;
};

// Every method has the platform's answer when a delegate does not implement it.
class NSTableViewDelegate {
 public:
  virtual ~NSTableViewDelegate() = default;
  virtual std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView&, const std::shared_ptr<NSTableColumn>&,
                                                              long /*row*/) {
    return nullptr;
  }
  virtual double tableViewHeightOfRow(NSTableView& tableView, long row);
  virtual std::shared_ptr<NSTableRowView> tableViewRowViewForRow(NSTableView&, long /*row*/) { return nullptr; }
  virtual bool tableViewShouldSelectRow(NSTableView&, long /*row*/) { return true; }
  virtual void tableViewSelectionDidChange(const NSNotification&) {}
};

class NSTableView : public NSView {
 public:
  static std::shared_ptr<NSTableView> make(NSRect frame = {}) { return std::make_shared<NSTableView>(frame); }
  using NSView::NSView;
  bool isFlipped() const override { return true; }
  bool acceptsFirstResponder() const override { return true; }

  void addTableColumn(const std::shared_ptr<NSTableColumn>& column) { m_columns.push_back(column); }
  const std::vector<std::shared_ptr<NSTableColumn>>& tableColumns() const { return m_columns; }
  // Made on first read; its frame height is the header's (0: no header shows).
  std::shared_ptr<NSTableHeaderView> headerView();
  NSColorRef backgroundColor() const { return m_background; }
  void setBackgroundColor(NSColorRef color) { m_background = std::move(color); }
  double rowHeight() const { return m_rowHeight; }
  void setRowHeight(double height) { m_rowHeight = height; }

  std::shared_ptr<NSTableViewDelegate> delegate() const { return m_delegate.lock(); }
  void setDelegate(const std::shared_ptr<NSTableViewDelegate>& delegate) { m_delegate = delegate; }
  std::shared_ptr<NSTableViewDataSource> dataSource() const { return m_dataSource.lock(); }
  void setDataSource(const std::shared_ptr<NSTableViewDataSource>& source) { m_dataSource = source; }

  // Asks the rows again; every view goes to the reuse pool, the rows in sight are remade.
  void reloadData();
  // The data source already dropped the rows; their views go and the rows below move up.
  // The options name the animation (NSTableViewAnimation); the stand-in moves at once.
  void removeRowsAtIndexes(const std::vector<long>& rows, unsigned animationOptions);
  // The rows and options of the last removal, for what watches the table.
  const std::vector<long>& lastRemovedRows() const { return m_lastRemoved; }
  unsigned lastRemovalAnimation() const { return m_lastRemovalAnimation; }
  long numberOfRows() const { return long(m_rowTops.size()) - 1; }
  // Table coordinates; an empty rectangle for a row that does not exist.
  NSRect rectOfRow(long row) const;
  // The row under the point (table coordinates), -1 when none.
  long rowAtPoint(NSPoint point) const;
  // Pops a pooled view of that identifier, else builds one with its registered builder
  // (the view takes the identifier); nil when neither gives one.
  std::shared_ptr<NSView> makeViewWithIdentifier(const std::string& identifier, const NSObject* owner);
  using ViewBuilder = std::function<std::shared_ptr<NSView>()>;
  // registerNib:forIdentifier: with the nib as a builder; nil removes it.
  void registerViewBuilder(const std::string& identifier, ViewBuilder builder);
  // The row's views when it has them (or makes them for a row that exists when asked to).
  std::shared_ptr<NSTableRowView> rowViewAtRow(long row, bool makeIfNecessary);
  std::shared_ptr<NSView> viewAtColumn(long column, long row, bool makeIfNecessary);
  // Rows with views, in order.
  std::vector<long> rowsWithViews() const;
  // The row whose row view holds the view (itself or one of its superviews); -1 for a
  // view in no row, a pooled one included.
  long rowForView(const NSView& view) const;
  size_t pooledViewCount() const;

  long selectedRow() const { return m_selectedRow; }
  // Selects one row (when the delegate lets it) or, with -1, none; tells the row views
  // and then the delegate. Selecting the selected row again changes nothing.
  void selectRow(long row);
  void deselectAll() { selectRow(-1); }

  // The context menu: menuForEvent answers it; a right press shows what menuForEvent answers.
  std::shared_ptr<NSMenu> menu() const { return m_menu; }
  void setMenu(std::shared_ptr<NSMenu> menu) { m_menu = std::move(menu); }
  virtual std::shared_ptr<NSMenu> menuForEvent(const NSEvent& event);
  // How many context menus this table has put on show.
  uint64_t contextMenusShown() const { return m_menusShown; }

  // A press selects the row under it, a press below the rows clears the selection; a
  // second press of a double click then runs the double action. The clicked row is
  // the row of the last press (-1 below the rows).
  void mouseDown(const NSEvent& event) override;
  // The second press of a double click on a row view that keeps presses to itself: the
  // clicked row from the press's place, then the double action, without selecting.
  void doubleClick(const NSEvent& event);
  long clickedRow() const { return m_clickedRow; }
  void setDoubleAction(std::function<void()> action) { m_doubleAction = std::move(action); }
  // A press on a row, its cells included, is the table's: it never drags a window that
  // moves by its background.
  bool mouseDownCanMoveWindow() const override { return false; }
  // A press on a row's plain parts (its row view, cell views, labels, pictures) is the
  // table's, which selects the row; a control in a row (a button, an editable field, a
  // slider) keeps its own.
  std::shared_ptr<NSView> hitTestImpl(NSPoint point) override;
  void rightMouseDown(const NSEvent& event) override;
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  void setFrame(NSRect frame) override;
  // Views follow the rows in sight.
  void tile();
  void clipViewBoundsDidChange() override { tile(); }

 protected:
  // What the rows show; an outline view answers for its items.
  virtual long RowCount();
  virtual double RowHeight(long row);
  virtual std::shared_ptr<NSView> CellView(const std::shared_ptr<NSTableColumn>& column, long row);
  virtual std::shared_ptr<NSTableRowView> RowView(long row);
  virtual bool ShouldSelect(long row);
  virtual void SelectionDidChange();
  // How far the row's cells start right of their column (an outline's disclosure button).
  virtual double CellIndent(long /*row*/) { return 0; }
  // Where a row's cell of the column stands in its row view.
  NSRect CellFrame(size_t column, long row, double height);

 private:
  struct RowViews {
    std::shared_ptr<NSTableRowView> rowView;
    std::vector<std::shared_ptr<NSView>> cells;
  };
  NSRect VisibleRect() const;
  void MakeRow(long row);
  void Pool(RowViews& views);
  void PoolAll();
  void TrimPool();
  NSRect ColumnRect(size_t column) const;

  std::vector<std::shared_ptr<NSTableColumn>> m_columns;
  std::shared_ptr<NSTableHeaderView> m_header;
  NSColorRef m_background;
  double m_rowHeight = 17;
  std::weak_ptr<NSTableViewDelegate> m_delegate;
  std::weak_ptr<NSTableViewDataSource> m_dataSource;
  std::vector<double> m_rowTops{0};  // n + 1 edges
  std::map<long, RowViews> m_rows;
  struct Pooled {
    std::string identifier;
    std::shared_ptr<NSView> view;
  };
  std::vector<Pooled> m_pool;
  std::map<std::string, ViewBuilder> m_builders;
  long m_selectedRow = -1;
  long m_clickedRow = -1;
  std::function<void()> m_doubleAction;
  std::vector<long> m_lastRemoved;
  unsigned m_lastRemovalAnimation = 0;
  std::shared_ptr<NSMenu> m_menu;
  uint64_t m_menusShown = 0;
  bool m_tiling = false;
};
using NSTableViewRef = std::shared_ptr<NSTableView>;
