/*
 * Keeps a flat array of the visible tree nodes in step with each node's expanded state. A click on
 * a row first makes its node current, then toggles it, which inserts or removes rows in the data
 * source and reloads the table. Rows shift with each toggle, so a node's row number is refreshed
 * whenever its cell is requested or it is clicked. The company list feeds this with a root node
 * for each delivery of department data.
 */
#include "ui/home/contacts/BLTreeTableBoxView.h"

#include <algorithm>

#include "platform/appkit/NSScrollView.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/widgets/BLTableRowView.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/home/contacts/BLTreeNodeCell.h"

void BLTreeTableBoxView::setUp() {
  BLTableBoxView::setUp();
  tableView()->setBackgroundColor(NSColor::whiteColor());
}

// Gives null for a row outside the data source and for an entry that isn't a tree node.
std::shared_ptr<BLTreeNodeModel> BLTreeTableBoxView::NodeAt(long row) {
  if (row < 0) return nullptr;
  auto models = dataSources();
  if (size_t(row) >= models->count()) return nullptr;
  return ns_cast<BLTreeNodeModel>(models->objectAtIndex(size_t(row)));
}

std::shared_ptr<NSView> BLTreeTableBoxView::tableViewViewForTableColumn(NSTableView& table,
                                                                       const std::shared_ptr<NSTableColumn>&, long row) {
  auto node = NodeAt(row);
  if (!node) return nullptr;
  auto cell = std::dynamic_pointer_cast<BLTreeNodeCell>(table.makeViewWithIdentifier("BLTreeNodeCell", this));
  if (!cell) {
    cell = BLTableCellView::create<BLTreeNodeCell>();
    cell->setIdentifier("BLTreeNodeCell");
  }
  // The list and the row number go in before the node, because setNodeModel lays the cell out at
  // once and may widen the list through this link.
  cell->setTreeTableBoxView(std::static_pointer_cast<BLTreeTableBoxView>(shared_from_this()));
  node->row = row;
  cell->setNodeModel(node);
  return cell;
}

std::shared_ptr<NSTableRowView> BLTreeTableBoxView::tableViewRowViewForRow(NSTableView& table, long) {
  auto row = std::dynamic_pointer_cast<BLTableRowView>(bl_listRowView(table));
  if (row) row->setEnableSelect(true);
  return row;
}

void BLTreeTableBoxView::tableViewSelectionDidChange(const NSNotification&) {
  auto table = tableView();
  const long row = table->selectedRow();
  // Clearing the selection below can bring another call with row -1, which ends here. Because it
  // is cleared, a second click on the same row counts as a new selection and toggles the node
  // again.
  if (row < 0) return;
  // The current node shows through isSelectedBkgd, not through the table's selection.
  table->deselectAll();
  auto node = NodeAt(row);
  if (!node) {
    reloadData();
    return;
  }
  node->row = row;
  // Current node first: the toggle ends in a reload, which then draws the new look.
  selectedRowWithModel(node);
  selectedCellWithRow(row, node);
}

// Nodes are compared by nodeId, so another object for the same department doesn't count as a new
// choice. Nothing is redrawn here; the caller reloads.
void BLTreeTableBoxView::selectedRowWithModel(const std::shared_ptr<BLTreeNodeModel>& node) {
  if (!node || (m_selecteNodeModel && m_selecteNodeModel->nodeId == node->nodeId)) return;
  if (m_selecteNodeModel) m_selecteNodeModel->isSelectedBkgd = 0;
  node->isSelectedBkgd = 1;
  m_selecteNodeModel = node;
  if (auto delegate = m_delegate.lock()) delegate->selectedRowWithModel(node);
}

// A node without children isn't toggled, but the reload still shows it as current. The counters
// are reset here and not in insertRows or removeRows, which call themselves and add to the running
// totals.
void BLTreeTableBoxView::selectedCellWithRow(long row, const std::shared_ptr<BLTreeNodeModel>& node) {
  if (!node) return;
  node->row = row;
  if (node->nextNodes->count() > 0) {
    node->isSelected = node->isSelected ? 0 : 1;
    if (node->isSelected) {
      m_insertRowCount = 0;
      insertRows(node);
    } else {
      m_removeRowCount = 0;
      removeRows(node);
    }
  }
  // Always: a collapse whose rows reach past what the table showed still took them out.
  reloadData();
}

// Inserts all children as one block, then opens those already expanded. Example: a node in row 2
// has children A and B, and A is expanded with two children. A and B go into rows 3 and 4 and the
// count is 2; A's children go into 4 and 5 and the count is 4; so B's row is 3 + 1 + 2 = 6.
void BLTreeTableBoxView::insertRows(const std::shared_ptr<BLTreeNodeModel>& node) {
  auto models = dataSources();
  const auto& children = node->nextNodes->items();
  // A negative row is taken as 0, and one past the end appends.
  size_t at = std::min(size_t(std::max<int64_t>(node->row, 0)) + 1, models->count());
  for (size_t i = 0; i < children.size(); ++i) models->insertObject(children[i], at + i);
  m_insertRowCount += children.size();
  size_t next = at;
  for (const Id& item : children) {
    auto child = ns_cast<BLTreeNodeModel>(item);
    if (!child) {
      // An entry that isn't a node still takes up a row.
      ++next;
      continue;
    }
    child->row = int64_t(next);
    const uint64_t before = m_insertRowCount;
    if (child->isSelected && child->nextNodes->count() > 0) insertRows(child);
    next += 1 + (m_insertRowCount - before);
  }
}

// Each child is looked up afresh, so rows shifted by earlier removals don't matter. The counter
// also counts a child that wasn't found in the list.
void BLTreeTableBoxView::removeRows(const std::shared_ptr<BLTreeNodeModel>& node) {
  auto models = dataSources();
  for (const Id& item : node->nextNodes->items()) {
    // By identity: two departments may compare equal by value.
    const auto& rows = models->items();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].get() == item.get()) {
        models->removeObjectAtIndex(i);
        break;
      }
    ++m_removeRowCount;
    auto child = ns_cast<BLTreeNodeModel>(item);
    // The child keeps isSelected, so its subtree comes back as it was.
    if (child && child->isSelected && child->nextNodes->count() > 0) removeRows(child);
  }
}

void BLTreeTableBoxView::setContentWidth(double width) {
  m_contentWidth = width;
  auto table = tableView();
  // The content is at least as wide as the list, so a smaller width, or 0, gives the list's own
  // width.
  const double shown = std::max(width, frame().size.width);
  if (shown == table->frame().size.width) return;
  table->setFrame({table->frame().origin, {shown, table->frame().size.height}});
  NSScrollViewDocumentDidResize(*table);
}

void BLTreeTableBoxView::setFrame(NSRect frame) {
  BLTableBoxView::setFrame(frame);
  auto table = tableView();
  // The base class may fit the table to the new frame, so a wider content width is put back
  // afterwards.
  if (m_contentWidth > table->frame().size.width)
    table->setFrame({table->frame().origin, {m_contentWidth, table->frame().size.height}});
}

void BLCompanyTreeTableBoxView::setUp() {
  BLTreeTableBoxView::setUp();
  tableView()->headerView()->setFrameSize({tableView()->frame().size.width, 0});
  std::weak_ptr<BLCompanyTreeTableBoxView> weak = std::static_pointer_cast<BLCompanyTreeTableBoxView>(shared_from_this());
  bl_addNotificationWithName(shared_from_this(), kNotificationRefreshContacts, nullptr, [weak](const NSNotification&) {
    if (auto list = weak.lock()) list->loadDeptData();
  });
}

// The success handler can run once for the cached tree and again for the server's. A failure, or a
// result that isn't a tree node, leaves the present rows in place.
void BLCompanyTreeTableBoxView::loadDeptData() {
  std::weak_ptr<BLCompanyTreeTableBoxView> weak = std::static_pointer_cast<BLCompanyTreeTableBoxView>(shared_from_this());
  BLNetDataRequest::loadDeptInfoWithAttributeMaker(
      [](BLNetAttribute& attribute) { attribute.isCache = true; },
      [weak](const Id& result, bool, const RespondRef&) {
        auto list = weak.lock();
        auto root = ns_cast<BLTreeNodeModel>(result);
        if (list && root) list->showTree(root);
      },
      [](const Id&, int64_t, const RespondRef&) {});
}

// The root has to be in the data source before the toggle, which inserts its children from row 1
// on. The toggle flips isSelected, so it expands a root that arrives with 0. Setting the current
// node directly bypasses the delegate call in selectedRowWithModel.
void BLCompanyTreeTableBoxView::showTree(const std::shared_ptr<BLTreeNodeModel>& root) {
  auto models = NSMutableArray::make();
  models->addObject(root);
  setDataSources(models);
  root->isSelectedBkgd = 1;
  setSelecteNodeModel(root);
  selectedCellWithRow(0, root);
}

// Hiding only sets the height to 0; the rows and their expanded state stay.
void BLCompanyTreeTableBoxView::isShow(bool show, double maxHeight) {
  if (show) reloadData();
  setSize(*this, {frame().size.width, show ? maxHeight : 0});
}
