/*
 * Wraps a secure field in a drawn rounded border and limits its length. The box is the field's
 * delegate, so text changes come to controlTextDidChange, which writes back a shortened text when
 * the limit is passed.
 */
#include "ui/foundation/widgets/KQPsdTextEdit.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "ui/foundation/widgets/TextLengthLimit.h"
#include "ui/foundation/widgets/TextPaths.h"

std::shared_ptr<KQPsdTextEdit> KQPsdTextEdit::make(NSRect frame) {
  auto box = std::make_shared<KQPsdTextEdit>(frame);
  box->m_field = NSSecureTextField::make(NSMakeRect(5, 5, frame.size.width - 7, 22));
  box->m_field->setDelegate(box);
  box->m_field->setBordered(false);
  box->m_field->setBezeled(false);
  box->m_field->cell()->setShowsFocusRing(false);
  box->m_borderColor = NSColor::colorWithRGBA(0, 0, 1, 1);
  box->addSubview(box->m_field);
  return box;
}

void KQPsdTextEdit::setBorderColor(NSColorRef color) {
  m_borderColor = std::move(color);
  setNeedsDisplay();
}

void KQPsdTextEdit::controlTextDidChange(const NSNotification& note) {
  // Changes from other fields are ignored, and a zero or negative limit turns cutting off.
  if (note.object().get() != m_field.get() || m_maxLength <= 0) return;
  const auto& text = m_field->string();
  if (text.length() <= static_cast<unsigned long>(m_maxLength)) return;
  m_field->setStringValue(NSString::fromUTF16(kq_textCutToLength(text, m_maxLength))->utf8());
}

void KQPsdTextEdit::drawRect(cairo_t* cr, NSRect) {
  if (!m_borderColor) return;
  const NSRect area = rectForDrawing(bounds());
  cairo_save(cr);
  kq_roundedRectPath(cr, area, 5);
  // Keeps the path for the stroke below, where cairo_clip would clear it; the clip hides the part
  // of the stroke outside the border path.
  cairo_clip_preserve(cr);
  kq_strokePath(cr, *m_borderColor, 2);
  cairo_restore(cr);
}
