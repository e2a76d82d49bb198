/*
 * Shows a fixed list of zoom entries in a table, with the view itself as data source and delegate.
 * The table calls back for the row count, the cells and selection changes. The current id is kept
 * in m_selectScaleID, and setting it reloads the table so that each cell's mark is worked out
 * again.
 */
#include "ui/whiteboard/KQScaleMenuView.h"

#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/whiteboard/KQScaleMenuCellView.h"

namespace {
constexpr const char* kColumn = "KQScaleMenuColumn";
}

std::shared_ptr<KQScaleMenuView> KQScaleMenuView::make(NSRect frame) {
  auto view = std::make_shared<KQScaleMenuView>(frame);
  // Kept out of the constructor because setupUI calls shared_from_this, which works only once a
  // shared pointer owns the view.
  view->setupUI();
  return view;
}

void KQScaleMenuView::setupUI() {
  setWantsLayer(true);
  layer().backgroundColor = NSColor::whiteColor();
  layer().borderWidth = 1;
  layer().borderColor = kq_rgbByHexString("E5E5E5");
  m_scrollView = NSScrollView::make(bounds());
  m_scrollView->setAutohidesScrollers(true);
  tableView = std::make_shared<NSTableView>(bounds());
  tableView->headerView()->setFrame(NSRect{});
  tableView->setRowHeight(28.5);
  auto column = NSTableColumn::make(kColumn);
  column->setWidth(90);
  tableView->addTableColumn(column);
  const auto self = std::static_pointer_cast<KQScaleMenuView>(shared_from_this());
  // These pointers share the view's reference count but point at its data source and delegate
  // bases.
  tableView->setDataSource(std::shared_ptr<NSTableViewDataSource>(self, static_cast<NSTableViewDataSource*>(this)));
  tableView->setDelegate(std::shared_ptr<NSTableViewDelegate>(self, static_cast<NSTableViewDelegate*>(this)));
  m_scrollView->setDocumentView(tableView);
  addSubview(m_scrollView);
  // Comes last, so the table has its column, data source and delegate when it asks for rows.
  tableView->reloadData();
}

const std::vector<KQScaleMenuView::Entry>& KQScaleMenuView::scaleList() {
  // The ids do not follow the row order: the first row, 25, has id 6 and the 400 row has id 0.
  // Rows are therefore matched by id and an id must not be used as an index. Until an id is set,
  // the initial 0 marks the 400 row.
  if (m_scaleList.empty()) {
    m_scaleList = {makeCellModelWithTitle("whiteBoardView_ScaleMenu_25", 6),
                   makeCellModelWithTitle("whiteBoardView_ScaleMenu_50", 5),
                   makeCellModelWithTitle("whiteBoardView_ScaleMenu_75", 4),
                   makeCellModelWithTitle("whiteBoardView_ScaleMenu_100", 3),
                   makeCellModelWithTitle("whiteBoardView_ScaleMenu_150", 2),
                   makeCellModelWithTitle("whiteBoardView_ScaleMenu_200", 1),
                   makeCellModelWithTitle("whiteBoardView_ScaleMenu_400", 0),
                   makeCellModelWithTitle("whiteBoardView_ScaleMenu_AutoWidth", 7),
                   makeCellModelWithTitle("whiteBoardView_ScaleMenu_AutoSize", 8)};
  }
  return m_scaleList;
}

void KQScaleMenuView::setSelectScaleID(int32_t scaleID) {
  m_selectScaleID = scaleID;
  if (tableView) tableView->reloadData();
}

// Id 3, for example, gives "whiteBoardView_ScaleMenu_100". The reference is to a member, so a
// later call can change the text behind it.
const std::string& KQScaleMenuView::selectScaleTitle() {
  for (const Entry& entry : scaleList())
    if (entry.scaleID == m_selectScaleID) m_selectScaleTitle = entry.title;
  return m_selectScaleTitle;
}

long KQScaleMenuView::numberOfRowsInTableView(NSTableView&) { return static_cast<long>(scaleList().size()); }

std::shared_ptr<NSView> KQScaleMenuView::tableViewViewForTableColumn(NSTableView& table,
                                                                     const std::shared_ptr<NSTableColumn>&, long row) {
  // A reused cell still has the title and mark of its former row, so both are set again below. The
  // lookup and setIdentifier must use the same name for reuse to work.
  auto cell = std::dynamic_pointer_cast<KQScaleMenuCellView>(table.makeViewWithIdentifier(kColumn, this));
  if (!cell) {
    cell = KQScaleMenuCellView::make(NSMakeRect(0, 0, 90, 28.5));
    cell->setIdentifier(kColumn);
  }
  if (row < 0 || row >= static_cast<long>(scaleList().size())) return cell;
  const Entry& entry = scaleList()[static_cast<size_t>(row)];
  const auto text = KQCommonString::getCommonStringByKey(entry.title);
  cell->titleLab->setStringValue(text ? text->utf8() : entry.title);
  cell->setSelectd(entry.scaleID == m_selectScaleID);
  return cell;
}

void KQScaleMenuView::tableViewSelectionDidChange(const NSNotification&) {
  const long row = tableView ? tableView->selectedRow() : -1;
  if (row < 0 || row >= static_cast<long>(scaleList().size()) || !sacleMenuCallback) return;
  // Copied, so the key passed by reference does not depend on the list while the callback runs.
  const Entry entry = scaleList()[static_cast<size_t>(row)];
  sacleMenuCallback(entry.scaleID, entry.title);
  // If clearing the selection sends another change notice, selectedRow is -1 and the guard above
  // ends it.
  tableView->deselectAll();
}
