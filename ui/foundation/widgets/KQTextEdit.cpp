/*
 * Draws the field clipped to a rounded rectangle, then strokes the border over it. The cell does
 * the drawing, and KQTextEdit installs it and passes colours on.
 */
#include "ui/foundation/widgets/KQTextEdit.h"

#include "ui/foundation/widgets/TextPaths.h"

KQTextEditCell::KQTextEditCell() : m_borderColor(NSColor::colorWithRGBA(0, 0, 1, 1)) { setShowsFocusRing(false); }

void KQTextEditCell::drawWithFrame(cairo_t* cr, NSRect frame, NSTextField& view) {
  const NSRect area = view.rectForDrawing(frame);
  cairo_save(cr);
  kq_roundedRectPath(cr, area, 5);
  cairo_clip_preserve(cr);
  // The clip is already set; dropping the path keeps it out of whatever the base class draws next.
  cairo_new_path(cr);
  NSTextFieldCell::drawWithFrame(cr, frame, view);
  if (view.isBezeled() && m_borderColor) {
    kq_roundedRectPath(cr, area, 5);
    kq_strokePath(cr, *m_borderColor, 2);
  }
  cairo_restore(cr);
}

void KQTextEditCell::drawInteriorWithFrame(cairo_t* cr, NSRect frame, NSTextField& view) {
  NSTextFieldCell::drawInteriorWithFrame(cr, Inset(frame), view);
}

KQTextEdit::KQTextEdit(NSRect frame) : KQTextField(frame) { setCell(std::make_shared<KQTextEditCell>()); }

void KQTextEdit::setBorderColor(NSColorRef color) {
  // If the cell was replaced by another kind, the colour is ignored.
  if (auto cell = std::dynamic_pointer_cast<KQTextEditCell>(this->cell())) cell->setBorderColor(std::move(color));
  setNeedsDisplay();
}
