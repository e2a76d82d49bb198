/*
 * Paints panels with cairo as plain filled rectangles; the border is what the smaller face leaves
 * uncovered.
 */
#include "platform/appkit/PanelDrawing.h"

void PanelDrawing::fill(cairo_t* cr, NSRect r, Rgb colour) {
  cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
  cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
  cairo_fill(cr);
}

void PanelDrawing::drawPanel(cairo_t* cr, NSRect panel, Rgb face) {
  fill(cr, panel, kBorder);
  fill(cr, inset(panel, 1, 1), face);
}

// In a window 100 high, a rect at y 10 with height 20 moves to 100 - 30 = 70.
NSRect PanelDrawing::flip(NSRect r, double windowHeight) {
  return NSMakeRect(r.origin.x, windowHeight - r.maxY(), r.size.width, r.size.height);
}

NSRect PanelDrawing::inset(NSRect r, double dx, double dy) {
  return NSMakeRect(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy);
}
