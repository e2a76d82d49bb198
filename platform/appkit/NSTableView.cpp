#include "platform/appkit/NSTableView.h"

#include <algorithm>

#include "platform/appkit/NSGraphics.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSScrollView.h"
#include "platform/foundation/NSNotificationCenter.h"

const char* const NSTableViewSelectionDidChangeNotification = "NSTableViewSelectionDidChangeNotification";

double NSTableViewDelegate::tableViewHeightOfRow(NSTableView& tableView, long) { return tableView.rowHeight(); }

void NSTableRowView::setSelected(bool selected) {
  if (m_selected == selected) return;
  m_selected = selected;
  setNeedsDisplay();
}

void NSTableRowView::drawSelectionInRect(cairo_t* cr, NSRect dirtyRect) {
  if (m_style == NSTableViewSelectionHighlightStyle::kNone) return;
  const auto blue = NSColor::colorWithRGBA(0.0, 0.39, 0.88, m_emphasized ? 1.0 : 0.5);
  NSRectFillUsingOperation(cr, rectForDrawing(dirtyRect), *blue, NSCompositingOperation::kSourceOver);
}

void NSTableRowView::drawRect(cairo_t* cr, NSRect dirtyRect) {
  NSView::drawRect(cr, dirtyRect);
  if (m_selected) drawSelectionInRect(cr, dirtyRect);
}

std::shared_ptr<NSTableHeaderView> NSTableView::headerView() {
  if (!m_header) m_header = std::make_shared<NSTableHeaderView>(NSMakeRect(0, 0, frame().size.width, 17));
  return m_header;
}

long NSTableView::RowCount() {
  auto source = dataSource();
  return source ? std::max(0L, source->numberOfRowsInTableView(*this)) : 0;
}

double NSTableView::RowHeight(long row) {
  auto d = delegate();
  return d ? d->tableViewHeightOfRow(*this, row) : m_rowHeight;
}

std::shared_ptr<NSView> NSTableView::CellView(const std::shared_ptr<NSTableColumn>& column, long row) {
  auto d = delegate();
  return d ? d->tableViewViewForTableColumn(*this, column, row) : nullptr;
}

std::shared_ptr<NSTableRowView> NSTableView::RowView(long row) {
  auto d = delegate();
  return d ? d->tableViewRowViewForRow(*this, row) : nullptr;
}

bool NSTableView::ShouldSelect(long row) {
  auto d = delegate();
  return !d || d->tableViewShouldSelectRow(*this, row);
}

void NSTableView::SelectionDidChange() {
  NSNotification note(NSTableViewSelectionDidChangeNotification, shared_from_this(), nullptr);
  if (auto d = delegate()) d->tableViewSelectionDidChange(note);
}

void NSTableView::removeRowsAtIndexes(const std::vector<long>& rows, unsigned animationOptions) {
  m_lastRemoved = rows;
  m_lastRemovalAnimation = animationOptions;
  long selected = m_selectedRow;
  for (long row : rows)
    if (row == m_selectedRow) selected = -1;
  if (selected >= 0)
    for (long row : rows)
      if (row < m_selectedRow) --selected;
  m_selectedRow = selected;
  reloadData();
}

void NSTableView::reloadData() {
  PoolAll();
  const long count = RowCount();
  m_rowTops.assign(1, 0.0);
  m_rowTops.reserve(size_t(count) + 1);
  for (long row = 0; row < count; ++row) m_rowTops.push_back(m_rowTops.back() + std::max(0.0, RowHeight(row)));
  if (m_selectedRow >= count) m_selectedRow = -1;
  // The table is as high as its rows; a table in a clip view is at least as high as it.
  double height = m_rowTops.back();
  if (auto clip = std::dynamic_pointer_cast<NSClipView>(superview()))
    height = std::max(height, clip->bounds().size.height);
  m_tiling = true;
  NSView::setFrame({frame().origin, {frame().size.width, height}});
  m_tiling = false;
  NSScrollViewDocumentDidResize(*this);
  tile();
}

NSRect NSTableView::rectOfRow(long row) const {
  if (row < 0 || row >= numberOfRows()) return {};
  return NSMakeRect(0, m_rowTops[size_t(row)], frame().size.width, m_rowTops[size_t(row) + 1] - m_rowTops[size_t(row)]);
}

long NSTableView::rowAtPoint(NSPoint point) const {
  if (point.x < 0 || point.x >= frame().size.width || point.y < 0) return -1;
  auto above = std::upper_bound(m_rowTops.begin(), m_rowTops.end(), point.y);
  const long row = long(above - m_rowTops.begin()) - 1;
  return row < numberOfRows() ? row : -1;
}

NSRect NSTableView::VisibleRect() const {
  if (auto clip = std::dynamic_pointer_cast<NSClipView>(superview())) return clip->documentVisibleRect();
  return bounds();
}

NSRect NSTableView::ColumnRect(size_t column) const {
  double fixed = 0;
  size_t shared = 0;
  for (const auto& c : m_columns) c->width() > 0 ? fixed += c->width() : ++shared;
  const double each = shared ? std::max(0.0, frame().size.width - fixed) / double(shared) : 0;
  double x = 0;
  for (size_t i = 0; i < column; ++i) x += m_columns[i]->width() > 0 ? m_columns[i]->width() : each;
  return NSMakeRect(x, 0, m_columns[column]->width() > 0 ? m_columns[column]->width() : each, 0);
}

void NSTableView::MakeRow(long row) {
  if (m_rows.count(row)) return;
  RowViews views;
  views.rowView = RowView(row);
  if (!views.rowView) views.rowView = std::make_shared<NSTableRowView>();
  const NSRect rect = rectOfRow(row);
  views.rowView->setFrame(rect);
  addSubview(views.rowView);
  if (row == m_selectedRow) views.rowView->setSelected(true);
  for (size_t c = 0; c < m_columns.size(); ++c) {
    auto cell = CellView(m_columns[c], row);
    views.cells.push_back(cell);
    if (!cell) continue;
    cell->setFrame(CellFrame(c, row, rect.size.height));
    views.rowView->addSubview(cell);
  }
  m_rows.emplace(row, std::move(views));
}

NSRect NSTableView::CellFrame(size_t column, long row, double height) {
  const NSRect rect = ColumnRect(column);
  // The first column's cell starts after the row's indent (an outline's level).
  const double shift = column == 0 ? std::min(CellIndent(row), rect.size.width) : 0;
  return NSMakeRect(rect.origin.x + shift, 0, rect.size.width - shift, height);
}

void NSTableView::Pool(RowViews& views) {
  for (auto& cell : views.cells) {
    if (!cell) continue;
    cell->removeFromSuperview();
    if (!cell->identifier().empty()) m_pool.push_back({cell->identifier(), cell});
  }
  views.rowView->removeFromSuperview();
  if (views.rowView->isSelected()) views.rowView->setSelected(false);
  if (!views.rowView->identifier().empty()) m_pool.push_back({views.rowView->identifier(), views.rowView});
}

void NSTableView::PoolAll() {
  for (auto& [row, views] : m_rows) Pool(views);
  m_rows.clear();
}

void NSTableView::tile() {
  if (m_tiling) return;
  m_tiling = true;
  const NSRect visible = VisibleRect();
  const long first = rowAtPoint({0, std::max(0.0, visible.minY())});
  long last = rowAtPoint({0, visible.maxY() - 0.5});
  if (last < 0 && visible.maxY() > 0) last = numberOfRows() - 1;
  for (auto it = m_rows.begin(); it != m_rows.end();) {
    if (first >= 0 && it->first >= first && it->first <= last) {
      ++it;
      continue;
    }
    Pool(it->second);
    it = m_rows.erase(it);
  }
  if (first >= 0)
    for (long row = first; row <= last; ++row) MakeRow(row);
  TrimPool();
  m_tiling = false;
}

// A delegate that makes new views instead of taking pooled ones back would otherwise
// grow the pool on every scroll and reload. Views taken back come from the end, so
// the oldest go first.
void NSTableView::TrimPool() {
  const size_t keep = std::max<size_t>(16, 2 * (m_rows.size() + 1) * (m_columns.size() + 1));
  if (m_pool.size() <= keep) return;
  m_pool.erase(m_pool.begin(), m_pool.begin() + std::ptrdiff_t(m_pool.size() - keep));
}

void NSTableView::setFrame(NSRect frame) {
  const double oldWidth = this->frame().size.width;
  NSView::setFrame(frame);
  if (m_tiling) return;
  if (frame.size.width != oldWidth)
    for (auto& [row, views] : m_rows) {
      const NSRect rect = rectOfRow(row);
      views.rowView->setFrame(rect);
      for (size_t c = 0; c < views.cells.size(); ++c)
        if (views.cells[c]) views.cells[c]->setFrame(CellFrame(c, row, rect.size.height));
    }
  tile();
}

std::shared_ptr<NSView> NSTableView::makeViewWithIdentifier(const std::string& identifier, const NSObject*) {
  for (auto it = m_pool.rbegin(); it != m_pool.rend(); ++it) {
    if (it->identifier != identifier) continue;
    auto view = it->view;
    m_pool.erase(std::next(it).base());
    return view;
  }
  auto builder = m_builders.find(identifier);
  if (builder == m_builders.end() || !builder->second) return nullptr;
  auto view = builder->second();
  if (view) view->setIdentifier(identifier);
  return view;
}

void NSTableView::registerViewBuilder(const std::string& identifier, ViewBuilder builder) {
  if (builder) m_builders[identifier] = std::move(builder);
  else m_builders.erase(identifier);
}

std::shared_ptr<NSTableRowView> NSTableView::rowViewAtRow(long row, bool makeIfNecessary) {
  auto found = m_rows.find(row);
  if (found != m_rows.end()) return found->second.rowView;
  if (!makeIfNecessary || row < 0 || row >= numberOfRows()) return nullptr;
  MakeRow(row);
  return m_rows[row].rowView;
}

std::shared_ptr<NSView> NSTableView::viewAtColumn(long column, long row, bool makeIfNecessary) {
  if (column < 0 || size_t(column) >= m_columns.size()) return nullptr;
  if (!rowViewAtRow(row, makeIfNecessary)) return nullptr;
  return m_rows[row].cells[size_t(column)];
}

std::vector<long> NSTableView::rowsWithViews() const {
  std::vector<long> rows;
  for (const auto& [row, views] : m_rows) rows.push_back(row);
  return rows;
}

long NSTableView::rowForView(const NSView& view) const {
  for (const NSView* at = &view; at; ) {
    auto parent = at->superview();
    if (parent.get() == this) {
      for (const auto& [row, views] : m_rows)
        if (views.rowView.get() == at) return row;
      return -1;
    }
    at = parent.get();
  }
  return -1;
}

size_t NSTableView::pooledViewCount() const { return m_pool.size(); }

void NSTableView::selectRow(long row) {
  if (row >= numberOfRows()) return;
  if (row == m_selectedRow) return;
  if (row >= 0 && !ShouldSelect(row)) return;
  if (auto old = rowViewAtRow(m_selectedRow, false)) old->setSelected(false);
  m_selectedRow = row;
  if (auto now = rowViewAtRow(row, false)) now->setSelected(true);
  SelectionDidChange();
}

std::shared_ptr<NSMenu> NSTableView::menuForEvent(const NSEvent&) { return m_menu; }

void NSTableView::mouseDown(const NSEvent& event) {
  m_clickedRow = rowAtPoint(convertPointFromView(event.locationInWindow(), nullptr));
  selectRow(m_clickedRow);
  if (event.clickCount() == 2 && m_doubleAction) m_doubleAction();
}

void NSTableView::doubleClick(const NSEvent& event) {
  m_clickedRow = rowAtPoint(convertPointFromView(event.locationInWindow(), nullptr));
  if (m_doubleAction) m_doubleAction();
}

void NSTableView::rightMouseDown(const NSEvent& event) {
  auto menu = menuForEvent(event);
  if (!menu) return;
  ++m_menusShown;
  NSMenu::popUpContextMenu(menu, event, std::static_pointer_cast<NSView>(shared_from_this()));
}

void NSTableView::drawRect(cairo_t* cr, NSRect dirtyRect) {
  NSView::drawRect(cr, dirtyRect);
  if (!m_background) return;
  NSRectFillUsingOperation(cr, rectForDrawing(dirtyRect), *m_background, NSCompositingOperation::kSourceOver);
}

std::shared_ptr<NSView> NSTableView::hitTestImpl(NSPoint point) {
  auto hit = NSView::hitTestImpl(point);
  if (!hit || hit.get() == this) return hit;
  for (auto view = hit; view && view.get() != this; view = view->superview())
    if (!view->mouseDownCanMoveWindow() && !std::dynamic_pointer_cast<NSImageView>(view)) return hit;
  return std::static_pointer_cast<NSView>(shared_from_this());
}
