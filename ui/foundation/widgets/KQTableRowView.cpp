/*
 * Fills the row's whole bounds, whatever rectangle is passed in, with its own colour or the
 * fallback, unless the highlight style is none.
 */
#include "ui/foundation/widgets/KQTableRowView.h"

#include "platform/appkit/NSGraphics.h"
#include "ui/foundation/support/ColorConversion.h"

void KQTableRowView::drawSelectionInRect(cairo_t* cr, NSRect) {
  if (selectionHighlightStyle() == NSTableViewSelectionHighlightStyle::kNone) return;
  const NSColorRef fill = m_color ? m_color : kq_rgbByHexString("f3f6fb");
  NSRectFillUsingOperation(cr, rectForDrawing(bounds()), *fill, NSCompositingOperation::kSourceOver);
}
