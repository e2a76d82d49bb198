/*
 * Turns text keys into label text and draws the extras that a label or root view needs. setText of
 * both labels goes through kq_bindLabelText, which hands kq_setupText a closure that looks up the
 * key and writes the string value; BLLabel measures that value when it draws. The binding and the
 * tracking area use shared_from_this, so these views must already be owned by a shared_ptr, as
 * make gives them, when setText or a draw runs.
 */
#include "ui/foundation/widgets/BLLabel.h"

#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/BLTools.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

void kq_bindLabelText(const std::shared_ptr<NSTextField>& label, const std::shared_ptr<NSString>& key) {
  if (!label || !BLTools::isValidString(key)) return;
  // The closure holds the label weakly and the key as its own string, so the registration does not
  // prolong the label's life and does nothing once the label is gone.
  std::weak_ptr<NSTextField> weak = label;
  const std::string k = key->utf8();
  kq_setupText(label, [weak, k](const NSNotification*) {
    auto self = weak.lock();
    if (!self) return;
    auto text = KQCommonString::getCommonStringByKey(k);
    self->setStringValue(text ? text->utf8() : "");
  });
}

std::shared_ptr<KQLabel> KQLabel::make(NSRect frame) { return std::make_shared<KQLabel>(frame); }

KQLabel::KQLabel(NSRect frame) : NSTextField(frame) {
  setEditable(false);
  setBordered(false);
  setSelectable(false);
  setBezeled(false);
  setMaximumNumberOfLines(1);
  setAlignment(NSTextAlignment::kLeft);
  setLineBreakMode(NSLineBreakMode::kByTruncatingTail);
  setBackgroundColor(NSColor::clearColor());
}

void KQLabel::setText(const std::shared_ptr<NSString>& key) {
  kq_bindLabelText(std::static_pointer_cast<NSTextField>(shared_from_this()), key);
}

std::shared_ptr<BLLabel> BLLabel::make(NSRect frame) {
  return std::make_shared<BLLabel>(frame);
}

BLLabel::BLLabel(NSRect frame) : NSTextField(frame) { setUp(); }

void BLLabel::setUp() {
  if (m_setUpDone) return;
  m_setUpDone = true;
  setEditable(false);
  setBordered(false);
  setSelectable(false);
  setBezeled(false);
  setFont(NSFont::systemFontOfSize(12));
  setTextColor(hexStringToColor("#42424A"));
  setBackgroundColor(NSColor::clearColor());
  setAlignment(NSTextAlignment::kCenter);
  setAllowsEditingTextAttributes(true);
  setBl_userInteractionDisenabled(*this, true);
  setLineBreakMode(NSLineBreakMode::kByTruncatingTail);
}

void BLLabel::setText(const std::shared_ptr<NSString>& key) {
  kq_bindLabelText(std::static_pointer_cast<NSTextField>(shared_from_this()), key);
}

void BLLabel::setSizeFitText(const std::shared_ptr<NSString>& key) {
  setText(key);
  // Fits the frame to the string held now, so it has to follow setText; with an invalid key that
  // is still the old string.
  sizeToFit();
}

double BLLabel::stringHeight() const { return BLTools::getStringHeight(&string(), frame().size.width, *font()); }

NSSize BLLabel::stringSize() const { return BLTools::getSizeWithText(stringValue(), font()); }

void BLLabel::drawRect(cairo_t* cr, NSRect dirtyRect) {
  NSTextField::drawRect(cr, dirtyRect);
  const NSSize s = stringSize();
  // In a frame 100 wide and 16 high, a text 16 high gets no tip at width 101 (101 > 101 fails) but
  // does at 102. The other branch clears a tip left by an earlier, longer text.
  if (s.height == frame().size.height && s.width > frame().size.width + 1)
    setToolTip(stringValue());
  else
    removeAllToolTips();
}

void KQView::addCustomTrackingArea(NSRect rect) {
  // One area per view: a redraw replaces the area of the last one.
  if (m_customArea) removeTrackingArea(m_customArea.get());
  m_customArea = std::make_shared<NSTrackingArea>(
      rect, NSTrackingMouseEnteredAndExited | NSTrackingActiveInKeyWindow,
      std::static_pointer_cast<NSResponder>(shared_from_this()), nullptr);
  addTrackingArea(m_customArea);
}

void KQView::drawRect(cairo_t* cr, NSRect dirtyRect) {
  NSView::drawRect(cr, dirtyRect);
  addCustomTrackingArea(dirtyRect);
}
