/*
 * Loads the department tree, shows it in an outline and reports the selected department to the
 * delegate. loadDeptData requests the root node and showTree stores it and selects row 0; the
 * selection change then runs through showSelectedData to the delegate, so a fresh tree reports its
 * root without a click. The outline reads children straight from the nodes, and m_dataSources
 * holds just the root. A kNotificationRefreshContacts notification starts the same load again.
 */
#include "ui/home/contacts/KQContactsTreeView.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/widgets/KQTableRowView.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/home/contacts/KQContactsCellView.h"
#include "ui/home/contacts/KQContactsOutlineView.h"

namespace {

std::shared_ptr<BLTreeNodeModel> Node(const Id& item) { return ns_cast<BLTreeNodeModel>(item); }

}  // namespace

// The way to create a tree: setUp calls shared_from_this, which works only once a shared pointer
// owns the object, so the constructor cannot do it.
std::shared_ptr<KQContactsTreeView> KQContactsTreeView::make(NSRect frame) {
  auto view = std::make_shared<KQContactsTreeView>(frame);
  view->setUp();
  return view;
}

KQContactsTreeView::~KQContactsTreeView() { NSNotificationCenter::defaultCenter().removeObserver(this); }

void KQContactsTreeView::setUp() {
  auto self = std::static_pointer_cast<KQContactsTreeView>(shared_from_this());
  m_outlineView = KQContactsOutlineView::make(bounds());
  auto column = NSTableColumn::make("BLTreeNodeColumn");
  m_outlineView->addTableColumn(column);
  m_outlineView->headerView()->setFrameSize({bounds().size.width, 0});
  m_outlineView->setRowHeight(m_rowHeight);
  m_outlineView->setOutlineDataSource(self);
  m_outlineView->setOutlineDelegate(self);
  m_scrollView = NSScrollView::make(bounds());
  m_scrollView->setHasVerticalScroller(true);
  m_scrollView->setAutohidesScrollers(true);
  m_scrollView->setDrawsBackground(false);
  m_scrollView->setDocumentView(m_outlineView);
  addSubview(m_scrollView);
  // Held weakly, so that the registered block does not keep the tree alive.
  std::weak_ptr<KQContactsTreeView> weak = self;
  bl_addNotificationWithName(self, kNotificationRefreshContacts, nullptr, [weak](const NSNotification&) {
    if (auto tree = weak.lock()) tree->loadDeptData();
  });
}

void KQContactsTreeView::setFrame(NSRect frame) {
  NSView::setFrame(frame);
  // A frame may be set before setUp has made the inner views.
  if (!m_scrollView) return;
  m_scrollView->setFrame(bounds());
  // Only the width follows the new frame; the outline keeps its own height, which may exceed the
  // visible part and is then scrolled.
  m_outlineView->setFrame({m_outlineView->frame().origin, {frame.size.width, m_outlineView->frame().size.height}});
}

void KQContactsTreeView::loadDeptData() {
  std::weak_ptr<KQContactsTreeView> weak = std::static_pointer_cast<KQContactsTreeView>(shared_from_this());
  BLNetDataRequest::loadDeptInfoWithAttributeMaker(
      [](BLNetAttribute& attribute) {
        attribute.isCache = true;
        // A tree that fails says so: the person would otherwise see it empty.
        attribute.isShowErrTips = true;
      },
      [weak](const Id& result, bool, const RespondRef&) {
        auto tree = weak.lock();
        // A result that is not a node gives null, and the tree shown so far stays.
        auto root = Node(result);
        if (tree && root) tree->showTree(root);
      },
      [](const Id&, int64_t, const RespondRef&) {});
}

void KQContactsTreeView::showTree(const std::shared_ptr<BLTreeNodeModel>& root) {
  m_dataSources = NSMutableArray::make();
  m_dataSources->addObject(root);
  // A root without departments below it hides the outline, yet it is still selected and reported
  // below.
  m_outlineView->setHidden(root->nextNodes->count() == 0);
  m_outlineView->reloadData();
  // A new root takes row 0 even when the old one held it, so the delegate hears of it.
  m_outlineView->deselectAll();
  m_outlineView->selectRow(0);
  // Expanding comes last; the root stays at row 0, so the selection made above still fits.
  m_outlineView->expandItem(root);
}

void KQContactsTreeView::showSelectedData() {
  const long row = m_outlineView->selectedRow();
  // Clearing the selection also ends here, so the delegate hears only of a department and not of
  // an empty selection.
  if (row < 0) return;
  auto node = Node(m_outlineView->itemAtRow(row));
  auto delegate = m_delegate.lock();
  if (node && delegate) delegate->selectedRowWithModel(node);
}

// Hiding sets the height to 0 and leaves the width as it is.
void KQContactsTreeView::isShow(bool show, double maxHeight) { setSize(*this, {frame().size.width, show ? maxHeight : 0}); }

// Needs the outline from setUp, so it is for trees that came from make.
void KQContactsTreeView::setBackgroundColor(NSColorRef color) {
  m_backgroundColor = std::move(color);
  setBl_backgroundColor(*this, m_backgroundColor);
  m_outlineView->setBackgroundColor(m_backgroundColor);
}

void KQContactsTreeView::setRowHeight(double height) {
  m_rowHeight = height;
  m_outlineView->setRowHeight(height);
}

long KQContactsTreeView::outlineViewNumberOfChildrenOfItem(NSOutlineView&, const Id& item) {
  // A null item stands for the level above the root. With a root holding three departments, null
  // gives 1 and the root gives 3.
  if (!item) return m_dataSources->count() ? 1 : 0;
  auto node = Node(item);
  return node ? long(node->nextNodes->count()) : 0;
}

Id KQContactsTreeView::outlineViewChildOfItem(NSOutlineView&, long index, const Id& item) {
  if (!item) return m_dataSources->count() ? m_dataSources->objectAtIndex(0) : nullptr;
  auto node = Node(item);
  // A wrong index gets null and never reaches the array.
  if (!node || index < 0 || size_t(index) >= node->nextNodes->count()) return nullptr;
  return node->nextNodes->objectAtIndex(size_t(index));
}

// Departments without sub-departments get no disclosure button.
bool KQContactsTreeView::outlineViewIsItemExpandable(NSOutlineView&, const Id& item) {
  auto node = Node(item);
  return node && node->nextNodes->count() > 0;
}

std::shared_ptr<NSView> KQContactsTreeView::outlineViewViewForTableColumn(NSOutlineView& outlineView,
                                                                          const std::shared_ptr<NSTableColumn>&,
                                                                          const Id& item) {
  // The same identifier has to be set on new cells below, or none would be found for reuse.
  auto cell = std::dynamic_pointer_cast<KQContactsCellView>(outlineView.makeViewWithIdentifier("BLTreeNodeCell", this));
  if (!cell) {
    cell = BLTableCellView::create<KQContactsCellView>();
    cell->setIdentifier("BLTreeNodeCell");
  }
  cell->setNodeModel(Node(item));
  return cell;
}

std::shared_ptr<NSTableRowView> KQContactsTreeView::outlineViewRowViewForItem(NSOutlineView& outlineView, const Id&) {
  auto row = std::dynamic_pointer_cast<KQTableRowView>(outlineView.makeViewWithIdentifier("rowView", this));
  if (!row) {
    row = KQTableRowView::make(NSMakeRect(0, 0, frame().size.width, m_rowHeight));
    row->setIdentifier("rowView");
  }
  // Set on reused rows too, so a colour changed later reaches them when they are asked for again.
  row->setColor(m_selectedColor);
  return row;
}

void KQContactsTreeView::outlineViewSelectionDidChange(const NSNotification&) { showSelectedData(); }
