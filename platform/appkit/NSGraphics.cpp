/*
 * Fills one rectangle with a colour under the chosen cairo operator, leaving the caller's operator
 * and source as they were.
 */
#include "platform/appkit/NSGraphics.h"

void NSRectFillUsingOperation(cairo_t* cr, NSRect rect, const NSColor& color, NSCompositingOperation op) {
  // Without the save and restore, a clear or copy operator would carry over into the caller's
  // later drawing.
  cairo_save(cr);
  switch (op) {
    case NSCompositingOperation::kClear: cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR); break;
    case NSCompositingOperation::kCopy: cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE); break;
    case NSCompositingOperation::kSourceOver: cairo_set_operator(cr, CAIRO_OPERATOR_OVER); break;
  }
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
  cairo_fill(cr);
  cairo_restore(cr);
}
