/*
 * Keeps an ordered list of items and lays them out in two passes whenever the frame is set:
 * resetFliexSize works out the width of one flexible gap, then setItemFrame walks the list and
 * places the items. The passes share m_flexSize, so their order matters. Changes to padding,
 * spacing or the list show in the layout only after the next setFrame.
 */
#include "ui/foundation/widgets/KQWidgetToolBar.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/NSGraphics.h"

std::shared_ptr<KQWidgetToolBar> KQWidgetToolBar::make(NSRect frame) { return std::make_shared<KQWidgetToolBar>(frame); }

KQWidgetToolBar::KQWidgetToolBar(NSRect frame) : NSView(frame) {
  setAutoresizingMask(NSViewMinXMargin | NSViewWidthSizable | NSViewMaxXMargin | NSViewMinYMargin |
                      NSViewHeightSizable | NSViewMaxYMargin);
}

void KQWidgetToolBar::setFrame(NSRect frame) {
  NSView::setFrame(frame);
  resetFliexSize(frame);
  setItemFrame(frame);
}

void KQWidgetToolBar::setPadding(long left, long top, long right, long bottom) {
  m_paddingLeft = left;
  m_paddingTop = top;
  m_paddingRight = right;
  m_paddingBottom = bottom;
}

void KQWidgetToolBar::setBackgroundColor(NSColorRef color) {
  m_background = std::move(color);
  setNeedsDisplay();
}

std::shared_ptr<KQWidgetToolBarSpaceItem> KQWidgetToolBar::addItem(const std::shared_ptr<KQWidgetToolBarSpaceItem>& item,
                                                                   bool) {
  // The cast to long selects the index overload; without it the unsigned size would convert
  // equally well to bool or long and the call would be ambiguous. The bool itself is ignored.
  return addItem(item, long(m_items.size()));
}

std::shared_ptr<KQWidgetToolBarSpaceItem> KQWidgetToolBar::addItem(const std::shared_ptr<KQWidgetToolBarSpaceItem>& item,
                                                                   long index) {
  if (!item) return nullptr;
  index = std::clamp(index, 0L, long(m_items.size()));
  m_items.insert(m_items.begin() + index, item);
  addSubview(item);
  return item;
}

std::shared_ptr<KQWidgetToolBarItem> KQWidgetToolBar::addToolBarItem(long width, long height) {
  return addToolBarItem(width, height, long(m_items.size()));
}

std::shared_ptr<KQWidgetToolBarItem> KQWidgetToolBar::addToolBarItem(long width, long height, long index) {
  auto item = KQWidgetToolBarItem::initWithFrame(NSMakeRect(0, 0, double(width), double(height)));
  addItem(item, index);
  return item;
}

std::shared_ptr<KQWidgetToolBarSpaceItem> KQWidgetToolBar::addToolBarItemOfSpace(long width, long height) {
  auto item = KQWidgetToolBarSpaceItem::make(getNewItemRect(width, height));
  return addItem(item, false);
}

std::shared_ptr<KQWidgetToolBarSpaceItem> KQWidgetToolBar::addToolBarItemOfFliexSpace(long width, long height) {
  auto item = KQWidgetToolBarSpaceItem::make(getNewItemRect(width, height));
  item->setBFliex(true);
  return addItem(item, false);
}

// Places a new item one gap after the last one's current right edge: if that ends at 64 and the
// gap is 5, x is 69. The origin is provisional, since setItemFrame replaces it.
NSRect KQWidgetToolBar::getNewItemRect(long width, long height) const {
  const double x = m_items.empty() ? double(m_paddingLeft) : m_items.back()->frame().maxX() + double(m_spaceWidth);
  return NSMakeRect(x, double(m_paddingBottom), double(width), double(height));
}

long KQWidgetToolBar::removeToolBarItem(const std::shared_ptr<KQWidgetToolBarSpaceItem>& item) {
  const auto at = std::find(m_items.begin(), m_items.end(), item);
  if (!item || at == m_items.end()) return -1;
  m_items.erase(at);
  item->removeFromSuperview();
  return long(m_items.size());
}

long KQWidgetToolBar::indexForItem(const std::shared_ptr<KQWidgetToolBarSpaceItem>& item) const {
  const auto at = std::find(m_items.begin(), m_items.end(), item);
  return at == m_items.end() ? -1 : long(at - m_items.begin());
}

// Charges one gap per item, the last included, then the fixed widths and the side paddings. With
// width 400, paddings of 4, gaps of 5, two fixed items of 60 and two flexible ones: 400 - 20 - 120
// - 8 = 252, so each flexible gap gets 126.
void KQWidgetToolBar::resetFliexSize(NSRect frame) {
  long remaining = long(std::trunc(frame.size.width));
  long flexCount = 0;
  for (const auto& item : m_items) {
    remaining -= m_spaceWidth;
    if (item->bFliex())
      ++flexCount;
    else
      remaining = long(std::trunc(double(remaining) - item->frame().size.width));
  }
  // Integer division: a remainder stays unused at the right end. The result may be negative when
  // the fixed items do not fit; setItemFrame clamps it. Without flexible items the division is
  // skipped and the size is 0.
  m_flexSize = flexCount ? (remaining - m_paddingLeft - m_paddingRight) / flexCount : 0;
}

// Ignores its argument and relies on the m_flexSize left by resetFliexSize, so calling it alone
// reuses the previous gap width.
void KQWidgetToolBar::setItemFrame(NSRect) {
  double x = double(m_paddingLeft);
  for (const auto& item : m_items) {
    // A bar too narrow for its fixed items leaves its flexible gaps empty, not negative.
    if (item->bFliex()) item->setFrameSize({double(std::max(0L, m_flexSize)), item->frame().size.height});
    item->setFrameOrigin({x, double(m_paddingTop)});
    // The right edge is truncated to a whole number before the gap is added, so a fractional item
    // width does not push the following items off whole coordinates.
    x = double(m_spaceWidth) + std::trunc(x + item->frame().size.width);
  }
}

void KQWidgetToolBar::drawRect(cairo_t* cr, NSRect dirtyRect) {
  NSView::drawRect(cr, dirtyRect);
  // Without a colour the bar lets what lies below show.
  if (m_background) NSRectFillUsingOperation(cr, rectForDrawing(dirtyRect), *m_background, NSCompositingOperation::kCopy);
}
