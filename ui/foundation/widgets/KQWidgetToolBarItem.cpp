/*
 * Keeps a small state machine driven by the mouse and by setEnable, and draws from it. The mouse
 * handlers change m_state through setState, which requests a redraw; drawRect then asks
 * stateImage, imageRect, captionRect and badge what goes where. A click is reported on mouse up,
 * before a pressed item returns to normal.
 */
#include "ui/foundation/widgets/KQWidgetToolBarItem.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/TextSystem.h"
#include "ui/foundation/support/ColorConversion.h"

// The tracking area takes the item as a shared pointer, which does not exist yet inside the
// constructor, so create items here if they are to react to the pointer.
std::shared_ptr<KQWidgetToolBarItem> KQWidgetToolBarItem::initWithFrame(NSRect frame) {
  auto item = std::make_shared<KQWidgetToolBarItem>(frame);
  item->addTrackingArea(std::make_shared<NSTrackingArea>(
      item->bounds(), NSTrackingMouseEnteredAndExited | NSTrackingActiveInKeyWindow, item, nullptr));
  return item;
}

// The badge box is the 24-point square in the top-right corner of the initial frame: an 80 by 60
// item puts it at (56, 36). It is not recomputed on a resize; setRect_Notice moves it.
KQWidgetToolBarItem::KQWidgetToolBarItem(NSRect frame)
    : KQWidgetToolBarSpaceItem(frame),
      m_notice(NSImage::imageNamed("img-toolbaritem-notice")),
      m_noticeRect(NSMakeRect(frame.size.width - 24, frame.size.height - 24, 24, 24)) {
  setAutoresizingMask(NSViewMaxXMargin | NSViewMaxYMargin);
}

int KQWidgetToolBarItem::setState(int state) {
  const int before = m_state;
  m_state = state;
  setNeedsDisplay();
  return before;
}

int KQWidgetToolBarItem::resetState() {
  const int before = m_state;
  // Also takes a disabled item to the normal state, without calling setEnable.
  if (m_state != kStateNormal) setState(kStateNormal);
  return before;
}

void KQWidgetToolBarItem::setEnable(bool enable) {
  KQWidgetToolBarSpaceItem::setEnable(enable);
  setState(enable ? kStateNormal : kStateDisabled);
}

void KQWidgetToolBarItem::setItemImages(NSImageRef normal, NSImageRef hot, NSImageRef press, NSImageRef disable) {
  NSImageRef given[4] = {std::move(normal), std::move(hot), std::move(press), std::move(disable)};
  for (int i = 0; i < 4; ++i)
    if (given[i]) m_img[i] = std::move(given[i]);
  setNeedsDisplay();
}

void KQWidgetToolBarItem::setInt_Notice(long count) {
  m_noticeCount = count;
  setNeedsDisplay();
}

void KQWidgetToolBarItem::setText(const std::string& text) {
  m_text = text;
  setNeedsDisplay();
}

const NSImageRef& KQWidgetToolBarItem::stateImage() const {
  switch (m_state) {
    case kStateNormal: return m_img[0];
    case kStateHot: return m_img[1];
    case kStatePressed: return m_img[2];
    // Covers the disabled state and also values outside the enum, which setState does not reject.
    default: return m_img[3];
  }
}

NSRect KQWidgetToolBarItem::imageRect() const {
  const NSRect b = bounds();
  const double bottom = double(m_textMargin + m_textHeight);
  const double areaW = b.size.width, areaH = std::max(0.0, b.size.height - bottom);
  const auto& picture = stateImage();
  // No picture gives a zero size, which the test below returns on before the scale would divide by
  // it.
  NSSize size = picture ? picture->size() : NSSize{};
  // A picture of the whole item (its background drawn in) covers it.
  if (size.width <= 0 || size.height <= 0 || (size.width >= b.size.width && size.height >= b.size.height)) return b;
  const double scale = std::min({1.0, areaW / size.width, areaH / size.height});
  size.width *= scale;
  size.height *= scale;
  return NSMakeRect(b.origin.x + std::floor((areaW - size.width) / 2),
                    b.origin.y + bottom + std::floor((areaH - size.height) / 2), size.width, size.height);
}

NSRect KQWidgetToolBarItem::captionRect() const {
  const NSRect b = bounds();
  return NSMakeRect(b.origin.x, double(m_textMargin), b.size.width, double(m_textHeight));
}

double KQWidgetToolBarItem::captionFontSize() const {
  const double width = TextSystem::current().sizeOfText(*NSString::from(m_text), *NSFont::systemFontOfSize(12)).width;
  // Only one step down: a caption still too wide at 11.6 is not reduced further.
  return width > captionRect().size.width ? 11.6 : 12;
}

// A count of 0 or less leaves the text empty, which drawRect takes as no badge. 7 shows "7" at
// size 14, 42 shows "42" at size 12, and 100 or more shows "99+".
KQWidgetToolBarItem::Badge KQWidgetToolBarItem::badge() const {
  Badge b;
  if (m_noticeCount <= 0) return b;
  b.text = m_noticeCount > 99 ? "99+" : std::to_string(m_noticeCount);
  const NSRect r = m_noticeRect;
  if (m_noticeCount < 10) {
    b.fontSize = 14;
    b.textRect = NSMakeRect(r.origin.x, r.origin.y + 7, r.size.width, r.size.height - 8);
  } else {
    b.fontSize = 12;
    b.textRect = NSMakeRect(r.origin.x, r.origin.y + 6, r.size.width, r.size.height - 10);
  }
  return b;
}

void KQWidgetToolBarItem::drawRect(cairo_t* cr, NSRect dirtyRect) {
  KQWidgetToolBarSpaceItem::drawRect(cr, dirtyRect);
  // The picture goes first because it may cover the whole item; the caption and badge must be
  // painted over it.
  if (const auto& picture = stateImage()) picture->drawInRect(cr, rectForDrawing(imageRect()));
  auto& text = TextSystem::current();
  text.drawText(cr, *NSString::from(m_text), *NSFont::systemFontOfSize(captionFontSize()), *kq_rgbByHexString("C7D4E8"),
                rectForDrawing(captionRect()), NSTextAlignment::kCenter);
  const Badge b = badge();
  if (b.text.empty()) return;
  if (m_notice) m_notice->drawInRect(cr, rectForDrawing(m_noticeRect));
  // Centred on the badge and never cut: "99+" is wider than the box in wider fonts.
  const auto badgeText = NSString::from(b.text);
  const auto badgeFont = NSFont::systemFontOfSize(b.fontSize);
  NSRect box = rectForDrawing(b.textRect);
  const double overflow = text.sizeOfText(*badgeText, *badgeFont).width - box.size.width;
  // Widens the box equally on both sides, so the centre stays put: text 30 wide in a box of 24
  // moves the left edge by 3 and makes the box 30 wide.
  if (overflow > 0) box = NSMakeRect(box.origin.x - overflow / 2, box.origin.y, box.size.width + overflow, box.size.height);
  text.drawText(cr, *badgeText, *badgeFont, *NSColor::whiteColor(), box, NSTextAlignment::kCenter);
}

void KQWidgetToolBarItem::mouseEntered(const NSEvent& event) {
  if (m_state != kStateDisabled) setState(kStateHot);
  KQWidgetToolBarSpaceItem::mouseEntered(event);
}

void KQWidgetToolBarItem::mouseExited(const NSEvent& event) {
  if (m_state != kStateDisabled) setState(kStateNormal);
  KQWidgetToolBarSpaceItem::mouseExited(event);
}

void KQWidgetToolBarItem::mouseDown(const NSEvent& event) {
  if (m_state != kStateDisabled) setState(kStatePressed);
  KQWidgetToolBarSpaceItem::mouseDown(event);
}

void KQWidgetToolBarItem::mouseUp(const NSEvent& event) {
  // The delegate may take the item off the bar: it lives until this returns.
  const auto self = std::static_pointer_cast<KQWidgetToolBarItem>(shared_from_this());
  // Read before the delegate runs, since the callback may change m_state.
  const bool pressed = m_state == kStatePressed;
  // A double click's second release has a click count of 2 and is not reported, though the item
  // still leaves the pressed state.
  if ((pressed || m_state == kStateDisabled) && event.clickCount() == 1)
    if (auto delegate = toolBarItemDelegate()) delegate->onToolBarItemChange(self);
  if (pressed) setState(kStateNormal);
  KQWidgetToolBarSpaceItem::mouseUp(event);
}
