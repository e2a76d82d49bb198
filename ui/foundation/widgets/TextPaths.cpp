/*
 * Adds rounded outlines to a cairo context and strokes its current path.
 */
#include "ui/foundation/widgets/TextPaths.h"

#include <algorithm>
#include <cmath>

void kq_roundedRectPath(cairo_t* cr, NSRect r, double radius) {
  // Capped at half the shorter side so the corner arcs cannot overlap: a 40 by 20 box with radius
  // 15 gets 10.
  radius = std::min({radius, r.size.width / 2, r.size.height / 2});
  const double x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
  // Keeps cairo from joining an earlier current point to the first arc.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void kq_strokePath(cairo_t* cr, const NSColor& color, double width) {
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  cairo_set_line_width(cr, width > 0 ? width : 1);
  cairo_stroke(cr);
}
