/*
 * Presents a tree as table rows by flattening it into a list of items and levels. RowCount
 * rebuilds that list from the data source, and the row overrides then turn a row number into an
 * item before asking the outline delegate. Expanding or collapsing changes the set of expanded
 * items and reloads, which is how child rows come and go. A click on a triangle arrives through
 * performAction and ends in the same two methods. Data source and delegate are held weakly:
 * without a source there are no rows.
 */
#include "platform/appkit/NSOutlineView.h"

#include <algorithm>

#include "platform/foundation/NSNotificationCenter.h"

namespace {
// A data source that answers its own items as children would loop for ever.
constexpr int kMaxOutlineDepth = 64;

// The platform's disclosure triangle: pointing right while the item is collapsed, down
// while its button is on (the item expanded).
class DisclosureTriangleCell final : public NSButtonCell {
 public:
  // The triangle is centred in the frame whatever its size. Around a centre of (8, 10), the open
  // one has corners (4, 8), (12, 8), (8, 14) and the closed one (6, 6), (12, 10), (6, 14).
  void drawBezelWithFrame(cairo_t* cr, NSRect frame, NSView& controlView) override {
    auto* button = dynamic_cast<NSButton*>(&controlView);
    const bool open = button && button->state() == NSControlStateValueOn;
    const double x = frame.origin.x + frame.size.width / 2, y = frame.origin.y + frame.size.height / 2;
    constexpr double kHalf = 4;
    cairo_save(cr);
    const double shade = isHighlighted() ? 0.25 : 0.45;
    cairo_set_source_rgb(cr, shade, shade, shade);
    if (open) {
      cairo_move_to(cr, x - kHalf, y - kHalf / 2);
      cairo_line_to(cr, x + kHalf, y - kHalf / 2);
      cairo_line_to(cr, x, y + kHalf);
    } else {
      cairo_move_to(cr, x - kHalf / 2, y - kHalf);
      cairo_line_to(cr, x + kHalf, y);
      cairo_line_to(cr, x - kHalf / 2, y + kHalf);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
  }
};

}  // namespace

std::shared_ptr<NSButton> NSOutlineView::makeDisclosureButton() {
  auto button = NSButton::make();
  button->setCell(std::make_shared<DisclosureTriangleCell>());
  button->setButtonType(NSButtonType::kToggle);
  button->setBordered(false);
  button->setTitle("");
  return button;
}

void NSOutlineView::setIndentationPerLevel(double points) {
  m_indentation = std::max(0.0, points);
  reloadData();
}

double NSOutlineViewDelegate::outlineViewHeightOfRowByItem(NSOutlineView& outlineView, const Id&) {
  return outlineView.rowHeight();
}

// Walks the tree parent first, so an item's shown descendants directly follow it: A expanded with
// child A1, then B, gives (A, 0), (A1, 1), (B, 0). A null child still takes a row but is never
// descended into, since null would mean the root again.
void NSOutlineView::Flatten(const Id& item, long level, int depth) {
  auto source = outlineDataSource();
  if (!source || depth > kMaxOutlineDepth) return;
  const long children = source->outlineViewNumberOfChildrenOfItem(*this, item);
  for (long i = 0; i < children; ++i) {
    Id child = source->outlineViewChildOfItem(*this, i, item);
    m_flat.push_back({child, level});
    if (child && isItemExpanded(child.get())) Flatten(child, level + 1, depth + 1);
  }
}

// The row lookups read the list built here, so a change in the data source shows in them only
// after this has run again.
long NSOutlineView::RowCount() {
  m_flat.clear();
  Flatten(nullptr, 0, 0);
  return long(m_flat.size());
}

void NSOutlineView::reloadItem(const Id&, bool) {
  // The item is taken before the reload because its row number may mean another item afterwards.
  // If two rows above a selection at row 5 vanish, the item is found at row 3; if it is no longer
  // shown, the row is -1.
  const Id selected = itemAtRow(selectedRow());
  reloadData();
  const long row = selected ? rowForItem(selected.get()) : -1;
  if (row != selectedRow()) selectRow(row);
}

Id NSOutlineView::itemAtRow(long row) const {
  return row >= 0 && size_t(row) < m_flat.size() ? m_flat[size_t(row)].item : nullptr;
}

long NSOutlineView::rowForItem(const NSObject* item) const {
  for (size_t i = 0; i < m_flat.size(); ++i)
    if (m_flat[i].item.get() == item) return long(i);
  return -1;
}

long NSOutlineView::levelForRow(long row) const {
  return row >= 0 && size_t(row) < m_flat.size() ? m_flat[size_t(row)].level : -1;
}

// Items are matched by identity, not by value: a data source that answers a new object for the
// same item on each call loses its expansion.
bool NSOutlineView::isItemExpanded(const NSObject* item) const {
  return std::any_of(m_expanded.begin(), m_expanded.end(), [item](const Id& e) { return e.get() == item; });
}

void NSOutlineView::expandItem(const Id& item) {
  auto source = outlineDataSource();
  if (!item || isItemExpanded(item.get()) || !source || !source->outlineViewIsItemExpandable(*this, item)) return;
  // The guard above keeps each item in the list once. The list owns its items and is not pruned
  // when a parent collapses, so an expanded child reappears expanded with its parent.
  m_expanded.push_back(item);
  reloadData();
}

void NSOutlineView::collapseItem(const NSObject* item) {
  const auto before = m_expanded.size();
  std::erase_if(m_expanded, [item](const Id& e) { return e.get() == item; });
  if (m_expanded.size() != before) reloadData();
}

double NSOutlineView::RowHeight(long row) {
  auto d = outlineDelegate();
  return d ? d->outlineViewHeightOfRowByItem(*this, itemAtRow(row)) : rowHeight();
}

std::shared_ptr<NSView> NSOutlineView::CellView(const std::shared_ptr<NSTableColumn>& column, long row) {
  auto d = outlineDelegate();
  return d ? d->outlineViewViewForTableColumn(*this, column, itemAtRow(row)) : nullptr;
}

bool NSOutlineView::IsExpandable(const Id& item) {
  auto source = outlineDataSource();
  return item && source && source->outlineViewIsItemExpandable(*this, item);
}

std::shared_ptr<NSTableRowView> NSOutlineView::RowView(long row) {
  auto d = outlineDelegate();
  auto view = d ? d->outlineViewRowViewForItem(*this, itemAtRow(row)) : nullptr;
  // A reused row view may still hold the button of the row it showed before.
  if (view) {
    std::vector<std::shared_ptr<NSView>> old;
    for (const auto& sub : view->subviews())
      if (sub->identifier() == kDisclosureIdentifier) old.push_back(sub);
    for (const auto& sub : old) sub->removeFromSuperview();
  }
  const Id item = itemAtRow(row);
  if (!IsExpandable(item)) return view;
  auto button = makeDisclosureButton();
  if (!button) return view;
  // A row the delegate gave no view for gets a plain one, just to carry the button.
  if (!view) view = std::make_shared<NSTableRowView>();
  button->setIdentifier(kDisclosureIdentifier);
  button->setState(isItemExpanded(item.get()) ? 1 : 0);
  button->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  button->setAction(kDisclosureAction);
  const double height = RowHeight(row);
  // At level 2 with 16 points per level the button starts at x = 32 and is 16 wide; CellIndent
  // then puts the cell at 48. The two formulas must stay in step.
  button->setFrame(NSMakeRect(double(levelForRow(row)) * indentationPerLevel(), 0, kDisclosureWidth, height));
  view->addSubview(button);
  return view;
}

double NSOutlineView::CellIndent(long row) {
  // An outline that shows no buttons makes no room for them.
  if (!m_ownDisclosure) m_ownDisclosure = makeDisclosureButton() != nullptr;
  if (!*m_ownDisclosure) return 0;
  return double(levelForRow(row)) * indentationPerLevel() + kDisclosureWidth;
}

std::shared_ptr<NSButton> NSOutlineView::disclosureButtonAtRow(long row) {
  auto view = rowViewAtRow(row, false);
  if (!view) return nullptr;
  for (const auto& sub : view->subviews())
    if (sub->identifier() == kDisclosureIdentifier) return std::dynamic_pointer_cast<NSButton>(sub);
  return nullptr;
}

bool NSOutlineView::performAction(const std::string& action, const Id& sender) {
  if (action != kDisclosureAction) return NSTableView::performAction(action, sender);
  auto view = std::dynamic_pointer_cast<NSView>(sender);
  // The row is looked up at click time, as the button stores no row number. A sender outside the
  // rows gives -1 and so a null item: the action counts as handled but changes nothing.
  const long row = view ? rowForView(*view) : -1;
  const Id item = itemAtRow(row);
  if (!item) return true;
  if (isItemExpanded(item.get())) collapseItem(item.get());
  else expandItem(item);
  return true;
}

bool NSOutlineView::ShouldSelect(long row) {
  auto d = outlineDelegate();
  return !d || d->outlineViewShouldSelectItem(*this, itemAtRow(row));
}

void NSOutlineView::SelectionDidChange() {
  NSNotification note(NSTableViewSelectionDidChangeNotification, shared_from_this(), nullptr);
  if (auto d = outlineDelegate()) d->outlineViewSelectionDidChange(note);
}
