/*
 * Draws a grey pill behind the text and narrows the text's rectangle to clear the icon's place: a
 * 200 wide field leaves 176, starting at 20.
 */
#include "platform/appkit/NSSearchField.h"

#include <cmath>

NSRect NSSearchFieldCell::titleRectForBounds(NSRect bounds) const {
  return NSMakeRect(bounds.origin.x + kIconWidth, bounds.origin.y, bounds.size.width - kIconWidth - 4,
                    bounds.size.height);
}

void NSSearchFieldCell::drawWithFrame(cairo_t* cr, NSRect frame, NSTextField& view) {
  const NSRect r = view.rectForDrawing(frame);
  const double radius = r.size.height / 2;
  cairo_new_sub_path(cr);
  // The arcs run clockwise, right end then left; cairo adds the straight edges between them. The
  // text comes after the fill so it stays on top.
  cairo_arc(cr, r.origin.x + r.size.width - radius, r.origin.y + radius, radius, -M_PI / 2, M_PI / 2);
  cairo_arc(cr, r.origin.x + radius, r.origin.y + radius, radius, M_PI / 2, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 0.94, 0.94, 0.94, 1);
  cairo_fill(cr);
  drawInteriorWithFrame(cr, titleRectForBounds(frame), view);
}

NSSearchField::NSSearchField(NSRect frame) : NSTextField(frame) { setCell(std::make_shared<NSSearchFieldCell>()); }
