/*
 * Runs a one-column table inside a scroll view, acting as its delegate and data source, with
 * optional loading of more rows at the end. dataSources holds the models; the row count, the cells
 * and the selection read from it, and reloadData makes the table ask again after a change. For
 * load-more, a scroll to the end reaches bl_scrollViewDidScroll, which calls setIsLoading(true)
 * and loadMoreAction; setIsLoading(false) ends the load. setUp needs a list already owned by a
 * shared_ptr and must precede setDelegateAndDataSource, since it installs the list in both roles.
 */
#include "ui/foundation/widgets/BLTableBoxView.h"

#include "platform/appkit/NSImage.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/widgets/BLImageView.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLTableCellView.h"
#include "ui/foundation/widgets/BLTableRowView.h"

std::shared_ptr<NSTableRowView> bl_listRowView(NSTableView& table) {
  if (auto reused = std::dynamic_pointer_cast<NSTableRowView>(table.makeViewWithIdentifier("rowView", nullptr)))
    return reused;
  auto row = BLTableRowView::create();
  row->setIdentifier("rowView");
  return row;
}

bool bl_listShouldSelectRow(NSTableView& table, long row) {
  // With false no row view is created for the question, so a row without one gives null here and
  // can still be selected.
  if (auto view = table.rowViewAtRow(row, false)) {
    view->setSelectionHighlightStyle(NSTableViewSelectionHighlightStyle::kRegular);
    view->setEmphasized(false);
  }
  return true;
}

void BLTableBoxView::setUp() {
  auto table = tableView();
  setDocumentView(table);
  setDrawsBackground(false);
  setHasVerticalScroller(true);
  setHasHorizontalScroller(true);
  setAutohidesScrollers(true);
  auto self = std::static_pointer_cast<BLTableBoxView>(shared_from_this());
  table->setDelegate(self);
  table->setDataSource(self);
  table->headerView()->setFrameSize({table->frame().size.width, 0});
  table->setBackgroundColor(NSColor::clearColor());
  m_firstColumn = NSTableColumn::make("columnFrist");
  table->addTableColumn(m_firstColumn);
  std::weak_ptr<BLTableBoxView> weak = self;
  bl_addNotificationWithName(self, kNotificationLogout, nullptr, [weak](const NSNotification&) {
    if (auto box = weak.lock()) box->clearData();
  });
}

std::shared_ptr<NSTableView> BLTableBoxView::tableView() {
  if (!m_tableView) m_tableView = NSTableView::make(NSMakeRect(0, 0, frame().size.width, 0));
  return m_tableView;
}

void BLTableBoxView::setFrame(NSRect frame) {
  BLScrollView::setFrame(frame);
  // The one column spans the list.
  if (m_tableView) m_tableView->setFrame({m_tableView->frame().origin, {frame.size.width, m_tableView->frame().size.height}});
}

std::shared_ptr<NSMutableArray> BLTableBoxView::dataSources() {
  if (!m_dataSources) m_dataSources = NSMutableArray::make();
  return m_dataSources;
}

std::shared_ptr<BLKVOArray> BLTableBoxView::selectedDatas() {
  if (!m_selectedDatas) m_selectedDatas = BLKVOArray::make();
  return m_selectedDatas;
}

void BLTableBoxView::reloadData() { tableView()->reloadData(); }

void BLTableBoxView::clearData() {
  dataSources()->removeAllObjects();
  reloadData();
}

void BLTableBoxView::scrollToRow(uint64_t row) {
  auto table = tableView();
  if (row >= uint64_t(table->numberOfRows())) return;
  // Puts the row's top edge at the lower edge of the list: a row at y 600 in a list 200 high gives
  // offset 400, which shows 400 to 600 with the row just below. After a load the new rows thus
  // start right under the old ones.
  const float y = float(table->rectOfRow(long(row)).origin.y - frame().size.height);
  setBl_contentOffset({0, y});
}

std::shared_ptr<BLDBModel> BLTableBoxView::dataSoureWithIndex(uint64_t index) {
  auto models = dataSources();
  if (index >= models->count()) return nullptr;
  return ns_cast<BLDBModel>(models->objectAtIndex(index));
}

std::shared_ptr<BLTableCellView> BLTableBoxView::getCellWithTable(NSTableView& table,
                                                                  const std::shared_ptr<NSTableColumn>&, long) {
  if (auto reused = std::dynamic_pointer_cast<BLTableCellView>(table.makeViewWithIdentifier("BLTableCell", this)))
    return reused;
  auto cell = BLTableCellView::create();
  cell->setIdentifier("BLTableCell");
  return cell;
}

std::shared_ptr<NSKeyValueArray> BLTableBoxView::dataSourcesForKVC() {
  std::weak_ptr<BLTableBoxView> weak = std::static_pointer_cast<BLTableBoxView>(shared_from_this());
  return mutableArrayValueForKey(shared_from_this(), "dataSources", [weak] {
    auto self = weak.lock();
    return self ? self->dataSources() : NSMutableArray::make();
  });
}

void BLTableBoxView::didSelectedCellWtithRow(long, const std::shared_ptr<BLDBModel>& model) {
  if (!model) return;
  model->isSelectedBkgd = true;
  if (m_lastCellModel) m_lastCellModel->isSelectedBkgd = false;
  m_lastCellModel = model;
}

void BLTableBoxView::setDelegateAndDataSource(const Id& object) {
  m_outside = object;
  auto table = tableView();
  // Each role is cast on its own: an object without one of the two interfaces sets null for that
  // role.
  table->setDelegate(std::dynamic_pointer_cast<NSTableViewDelegate>(object));
  table->setDataSource(std::dynamic_pointer_cast<NSTableViewDataSource>(object));
}

double BLTableBoxView::heightOfTableView(NSTableView& table) {
  const long rows = numberOfRowsInTableView(table);
  if (rows == 0) return 0;
  // With 3 rows of height 20 and no spacing, the last starts at 40 and the result is 60. The test
  // above keeps rows - 1 from being -1.
  const NSRect last = table.rectOfRow(rows - 1);
  return last.origin.y + last.size.height;
}

void BLTableBoxView::setBl_deselectRow(bool deselect) {
  m_deselectRow = deselect;
  if (deselect && m_lastTableRowView) m_lastTableRowView->setBl_selected(false);
}

void BLTableBoxView::setIsAILoadMore(bool on) {
  m_isAILoadMore = on;
  setIsListenSrcoll(on);
}

void BLTableBoxView::setIsLoading(bool loading) {
  if (loading) {
    // The count before the load is the index of the first row it will add: with 50 models, row 50.
    // If the table has no such row when the load ends, scrollToRow returns and the list stays put.
    m_lastLoadRow = dataSources()->count();
    ++m_loadNumber;
  } else
    scrollToRow(m_lastLoadRow);
  // Written last, so a scroll notice raised during scrollToRow still finds the load running and
  // starts no new one.
  m_isLoading = loading;
}

void BLTableBoxView::bl_scrollViewDidScroll(BLScrollView&) {
  const double remaining = tableView()->frame().size.height - frame().size.height - bl_contentOffset().y;
  // For a table 1000 high in a list 400 high, offset 550 leaves 50 and does nothing, while 600
  // leaves 0 and loads. A table shorter than the list counts as being at its end.
  if (remaining > 0) return;
  if (m_isLoading) {
    // Gives up on this load only: a load that ended meanwhile, or a later one, is left
    // alone, and an idle list is not moved.
    std::weak_ptr<BLTableBoxView> weak = std::static_pointer_cast<BLTableBoxView>(shared_from_this());
    // If this was posted during load 3 and load 4 is running when it fires, the numbers differ and
    // load 4 goes on.
    NSRunLoop::postAfter(kLoadingClearMs, [weak, load = m_loadNumber] {
      auto box = weak.lock();
      if (box && box->m_isLoading && box->m_loadNumber == load) box->setIsLoading(false);
    });
    return;
  }
  // Must precede loadMoreAction: it records the row count before new models arrive and blocks a
  // second start.
  setIsLoading(true);
  loadMoreAction(*this);
}

long BLTableBoxView::numberOfRowsInTableView(NSTableView&) { return long(dataSources()->count()); }

std::shared_ptr<NSView> BLTableBoxView::tableViewViewForTableColumn(NSTableView& table,
                                                                   const std::shared_ptr<NSTableColumn>& column,
                                                                   long row) {
  auto cell = getCellWithTable(table, column, row);
  auto model = dataSoureWithIndex(uint64_t(row));
  cell->setCellModel(model);
  // Cells are reused, so the text is written even for a null model; the empty string clears what
  // an earlier row left.
  cell->textLabel()->setStringValue(model && model->userInfo ? model->userInfo->description() : "");
  cell->icoImageView()->setImage(NSImage::imageNamed("vote_add_hot"));
  return cell;
}

void BLTableBoxView::tableViewSelectionDidChange(const NSNotification& note) {
  auto table = ns_cast<NSTableView>(note.object());
  // selectedRow is -1 when nothing is selected; cast to uint64_t below, it would become a huge
  // index.
  if (!table || table->selectedRow() < 0) return;
  const long row = table->selectedRow();
  didSelectedCellWtithRow(row, dataSoureWithIndex(uint64_t(row)));
}

std::shared_ptr<NSTableRowView> BLTableBoxView::tableViewRowViewForRow(NSTableView& table, long) {
  return bl_listRowView(table);
}

bool BLTableBoxView::tableViewShouldSelectRow(NSTableView& table, long row) { return bl_listShouldSelectRow(table, row); }
