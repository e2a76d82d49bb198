/*
 * Lays tabs side by side and keeps track of the active one. A press on an item and setActive both
 * go through the item's setState, which calls back onItemChange; there the other items are reset,
 * the index is stored and the control's delegate is told.
 */
#include "ui/foundation/widgets/KQSwitchCtrl.h"

#include <algorithm>

#include "platform/appkit/NSGraphics.h"

std::shared_ptr<KQSwitchButtonItem> KQSwitchCtrl::addItem(long width) {
  if (width == 0) return nullptr;
  // A new item starts where the last one ends: after widths 80 and 60 the third is at x 140.
  const double x = m_items.empty() ? 0 : m_items.back()->frame().maxX();
  auto item = KQSwitchButtonItem::initWithFrame(NSMakeRect(x, 0, double(width), frame().size.height));
  item->setItemDelegate(std::static_pointer_cast<KQSwitchCtrl>(shared_from_this()));
  addSubview(item);
  m_items.push_back(item);
  setNeedsDisplay();
  return item;
}

void KQSwitchCtrl::setTitle(long index, const std::string& title) {
  if (index < 0 || size_t(index) >= m_items.size()) return;
  m_items[size_t(index)]->setText(title);
}

void KQSwitchCtrl::setActive(long index) {
  if (index < 0 || size_t(index) >= m_items.size()) return;
  m_activeIndex = index;
  m_items[size_t(index)]->setState(KQSwitchButtonItem::kStateActive);
}

void KQSwitchCtrl::onItemChange(const std::shared_ptr<KQSwitchButtonItem>& item) {
  const auto at = std::find(m_items.begin(), m_items.end(), item);
  if (at == m_items.end()) return;
  // Resets come before onActive, so the delegate finds the other items already out of the active
  // state.
  for (const auto& other : m_items)
    if (other != item) other->reset();
  m_activeIndex = long(at - m_items.begin());
  if (auto delegate = ctrlDelegate()) delegate->onActive(m_activeIndex, m_tagId);
}

void KQSwitchCtrl::drawRect(cairo_t* cr, NSRect dirtyRect) {
  NSView::drawRect(cr, dirtyRect);
  NSRectFillUsingOperation(cr, rectForDrawing(bounds()), *NSColor::whiteColor(), NSCompositingOperation::kCopy);
}
