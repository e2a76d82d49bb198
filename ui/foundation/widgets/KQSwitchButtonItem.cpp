/*
 * Draws one tab and moves it between normal, hot and active. The pointer methods decide whether a
 * change is allowed; setState carries it out, asks for a redraw and, for active, calls the
 * delegate. KQSwitchCtrl answers that call by resetting the other items, so one press settles the
 * whole row.
 */
#include "ui/foundation/widgets/KQSwitchButtonItem.h"

#include <cmath>

#include "platform/appkit/TextSystem.h"

std::shared_ptr<KQSwitchButtonItem> KQSwitchButtonItem::initWithFrame(NSRect frame) {
  auto item = std::make_shared<KQSwitchButtonItem>(frame);
  // Done here, not in the constructor, because the item passes a shared_ptr to itself as owner.
  item->addTrackingRect(item->bounds(), item, nullptr, false);
  return item;
}

KQSwitchButtonItem::KQSwitchButtonItem(NSRect frame)
    : NSView(frame), m_textColor(NSColor::whiteColor()), m_textActiveColor(NSColor::colorWithRGBA(0.5, 0.5, 0.5, 1)) {}

void KQSwitchButtonItem::setState(int state) {
  m_state = state;
  setNeedsDisplay();
  if (state != kStateActive) return;
  if (auto delegate = itemDelegate())
    delegate->onItemChange(std::static_pointer_cast<KQSwitchButtonItem>(shared_from_this()));
}

void KQSwitchButtonItem::reset() {
  // Going to normal does not call the delegate, so a reset made inside onItemChange cannot start
  // another round.
  if (m_state != kStateNormal) setState(kStateNormal);
}

void KQSwitchButtonItem::setText(const std::string& text) {
  m_text = text;
  setNeedsDisplay();
}

void KQSwitchButtonItem::setTextColor(NSColorRef color, NSColorRef activeColor) {
  m_textColor = std::move(color);
  m_textActiveColor = std::move(activeColor);
  setNeedsDisplay();
}

void KQSwitchButtonItem::setImage(NSImageRef normal, NSImageRef hot, NSImageRef active) {
  m_img[0] = std::move(normal);
  m_img[1] = std::move(hot);
  m_img[2] = std::move(active);
}

NSRect KQSwitchButtonItem::titleRect() const {
  const NSSize size = bounds().size;
  if (m_textAbsolute)
    return NSMakeRect(m_marginLeftTop.x, m_marginLeftTop.y, size.width - m_marginLeftTop.x - m_marginRightBottom.x,
                      size.height - m_marginLeftTop.y - m_marginRightBottom.y);
  // Centres the title vertically in whole points: height 40 and text size 13 leave 25, halved to y
  // 12, with a title height of 15.
  const long free = long(std::trunc(size.height - double(m_textSize) - 2));
  return NSMakeRect(15, double(free / 2), size.width, double(m_textSize + 2));
}

void KQSwitchButtonItem::drawRect(cairo_t* cr, NSRect) {
  const NSImageRef& picture = m_state == kStateHot ? m_img[1] : m_state == kStateActive ? m_img[2] : m_img[0];
  if (picture) picture->drawInRect(cr, rectForDrawing(bounds()));
  if (m_text.empty()) return;
  // A hot item keeps the normal colour; a null colour is drawn white.
  const NSColorRef& chosen = m_state == kStateActive ? m_textActiveColor : m_textColor;
  const auto font = NSFont::systemFontOfSize(double(m_textSize));
  TextSystem::current().drawText(cr, *NSString::from(m_text), *font, chosen ? *chosen : *NSColor::whiteColor(),
                                 rectForDrawing(titleRect()), NSTextAlignment::kLeft);
}

void KQSwitchButtonItem::mouseEntered(const NSEvent& event) {
  if (m_state != kStateActive) setState(kStateHot);
  NSView::mouseEntered(event);
}

void KQSwitchButtonItem::mouseExited(const NSEvent& event) {
  if (m_state != kStateActive) setState(kStateNormal);
  NSView::mouseExited(event);
}

void KQSwitchButtonItem::mouseDown(const NSEvent&) {
  // A press on an active item is dropped here, because setState would call the delegate again.
  if (m_state != kStateActive) setState(kStateActive);
}
