/*
 * Turns drawing calls into text lines for the recording context, or into cairo and Pango calls for
 * the pixel one. The cairo context builds its path inside the cairo_t but keeps the stroke colour,
 * fill colour and alpha as members, since cairo has a single source; they are combined at the
 * moment of painting. Path calls therefore come first, and the stroke, fill or drawPath call that
 * follows uses the path up. Painting an image or a string starts a new path, so one still pending
 * is lost. The arc geometry and the number format need no context.
 */
#include "platform/appkit/CGContext.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/foundation/NSString.h"

std::string CGFormatNumber(double value) {
  char text[64];
  const double rounded = std::round(value * 100) / 100;
  // A small negative such as -0.001 rounds to minus zero, which would print as "-0.00"; the
  // comparison swaps in plain zero.
  std::snprintf(text, sizeof text, "%.2f", rounded == 0 ? 0.0 : rounded);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  // The zeros stop at the point, so 100 goes "100.00", "100.", "100" and keeps its own zeros,
  // while 12.5 only loses one.
  if (out.back() == '.') out.pop_back();
  return out;
}

namespace {

std::string Numbers(std::initializer_list<double> values) {
  std::string out;
  for (double value : values) {
    if (!out.empty()) out += ", ";
    out += CGFormatNumber(value);
  }
  return out;
}

std::string RectText(NSRect rect) {
  return "(" + Numbers({rect.origin.x, rect.origin.y, rect.size.width, rect.size.height}) + ")";
}

const char* ModeName(CGPathDrawingMode mode) {
  switch (mode) {
    case CGPathDrawingMode::kFill: return "fill";
    case CGPathDrawingMode::kEOFill: return "eofill";
    case CGPathDrawingMode::kStroke: return "stroke";
    case CGPathDrawingMode::kFillStroke: return "fillStroke";
    case CGPathDrawingMode::kEOFillStroke: return "eofillStroke";
  }
  return "?";
}

}  // namespace

// From (0, 0) round the corner (10, 0) toward (10, 10) with radius 2: the legs meet at 90 degrees,
// so the tangent length is 2, t1 is (8, 0), t2 is (10, 2) and the centre is (8, 2). The sweep runs
// from -90 degrees to 0, and the cross product of 100 makes it positive. The tangent length is not
// limited to the legs, so a large radius puts t1 or t2 beyond their ends.
CGTangentArc CGComputeTangentArc(NSPoint current, NSPoint corner, NSPoint toward, double radius) {
  CGTangentArc arc;
  // Unit vectors from the corner back to the current point and on to `toward`.
  const double ax = current.x - corner.x, ay = current.y - corner.y;
  const double bx = toward.x - corner.x, by = toward.y - corner.y;
  const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  // Written as a negated comparison so that a NaN radius is turned away along with zero and
  // negative ones. The length tests keep the divisions below from dividing by zero.
  if (la == 0 || lb == 0 || !(radius > 0)) return arc;
  const double ux = ax / la, uy = ay / la, vx = bx / lb, vy = by / lb;
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN, hence
  // the clamp.
  const double angle = std::acos(std::clamp(ux * vx + uy * vy, -1.0, 1.0));  // between the legs
  // Legs that fold back on each other would need an endless tangent length, and legs in one
  // straight line have a zero bisector that cannot be normalised.
  if (angle < 1e-9 || M_PI - angle < 1e-9) return arc;
  const double tangent = radius / std::tan(angle / 2);
  arc.t1 = {corner.x + ux * tangent, corner.y + uy * tangent};
  arc.t2 = {corner.x + vx * tangent, corner.y + vy * tangent};
  // The centre lies on the bisector, radius / sin(angle / 2) from the corner.
  const double bisx = ux + vx, bisy = uy + vy, lbis = std::hypot(bisx, bisy);
  const double distance = radius / std::sin(angle / 2);
  arc.centre = {corner.x + bisx / lbis * distance, corner.y + bisy / lbis * distance};
  arc.start = std::atan2(arc.t1.y - arc.centre.y, arc.t1.x - arc.centre.x);
  arc.end = std::atan2(arc.t2.y - arc.centre.y, arc.t2.x - arc.centre.x);
  // The turn from the first leg to the second gives the sweep's direction.
  const double cross = (corner.x - current.x) * (toward.y - corner.y) - (corner.y - current.y) * (toward.x - corner.x);
  arc.positive = cross > 0;
  arc.isArc = true;
  return arc;
}

// Recording.

void CGRecordingContext::setRGBStrokeColor(double r, double g, double b, double a) {
  log("setRGBStrokeColor " + Numbers({r, g, b, a}));
}
void CGRecordingContext::setRGBFillColor(double r, double g, double b, double a) {
  log("setRGBFillColor " + Numbers({r, g, b, a}));
}
void CGRecordingContext::setLineWidth(double width) { log("setLineWidth " + CGFormatNumber(width)); }
void CGRecordingContext::setAlpha(double alpha) {
  // Stored as given, so the log shows the caller's value; the cairo context clamps its own to 0-1.
  m_alpha = alpha;
  log("setAlpha " + CGFormatNumber(alpha));
}
void CGRecordingContext::setLineDash(double phase, const double* pattern, size_t count) {
  std::string line = "setLineDash " + CGFormatNumber(phase) + " [";
  // A null pattern is logged as an empty list whatever the count, the same text a count of 0
  // gives.
  for (size_t i = 0; pattern != nullptr && i < count; ++i) line += (i ? ", " : "") + CGFormatNumber(pattern[i]);
  log(line + "]");
}
void CGRecordingContext::moveToPoint(double x, double y) { log("moveToPoint " + Numbers({x, y})); }
void CGRecordingContext::addLineToPoint(double x, double y) { log("addLineToPoint " + Numbers({x, y})); }
void CGRecordingContext::addLines(const NSPoint* points, size_t count) {
  std::string line = "addLines";
  for (size_t i = 0; i < count; ++i) line += " (" + Numbers({points[i].x, points[i].y}) + ")";
  log(line);
}
void CGRecordingContext::addRect(NSRect rect) { log("addRect " + RectText(rect)); }
void CGRecordingContext::addEllipseInRect(NSRect rect) { log("addEllipseInRect " + RectText(rect)); }
void CGRecordingContext::addArcToPoint(double x1, double y1, double x2, double y2, double radius) {
  log("addArcToPoint " + Numbers({x1, y1, x2, y2, radius}));
}
void CGRecordingContext::closePath() { log("closePath"); }
void CGRecordingContext::strokePath() { log("strokePath"); }
void CGRecordingContext::fillPath() { log("fillPath"); }
void CGRecordingContext::drawPath(CGPathDrawingMode mode) { log(std::string("drawPath ") + ModeName(mode)); }
void CGRecordingContext::drawImage(const NSImage& image, NSRect rect) {
  // The name identifies an image in the log; an unnamed one is told apart only by its size.
  const std::string what = image.name().empty() ? "size " + Numbers({image.size().width, image.size().height}) : image.name();
  log("drawImage " + what + " " + RectText(rect) + " alpha " +
      CGFormatNumber(m_alpha));
}
void CGRecordingContext::drawAttributedString(const NSAttributedString& text, NSRect rect) {
  m_strings.push_back(text);
  log("drawAttributedString \"" + text.utf8() + "\" " + RectText(rect));
}

// Cairo.

CGCairoContext::CGCairoContext(cairo_t* cr) : m_cr(cr) {
  cairo_set_line_width(m_cr, 1);
  cairo_set_dash(m_cr, nullptr, 0, 0);
  cairo_new_path(m_cr);
}

void CGCairoContext::setRGBStrokeColor(double r, double g, double b, double a) { m_stroke = {r, g, b, a}; }
void CGCairoContext::setRGBFillColor(double r, double g, double b, double a) { m_fill = {r, g, b, a}; }
void CGCairoContext::setLineWidth(double width) { cairo_set_line_width(m_cr, width); }
void CGCairoContext::setAlpha(double alpha) { m_alpha = std::clamp(alpha, 0.0, 1.0); }

void CGCairoContext::setLineDash(double phase, const double* pattern, size_t count) {
  if (pattern == nullptr || count == 0) {
    cairo_set_dash(m_cr, nullptr, 0, 0);
    return;
  }
  // Cairo refuses a pattern of zeros, which strokes nothing; solid is the sound reading.
  bool anyLength = false;
  // One positive length is enough: {0, 4} goes through, {0, 0} becomes solid. A refused dash would
  // put the cairo_t into an error state that sticks and stops the drawing after it.
  for (size_t i = 0; i < count; ++i) anyLength = anyLength || pattern[i] > 0;
  if (!anyLength) {
    cairo_set_dash(m_cr, nullptr, 0, 0);
    return;
  }
  cairo_set_dash(m_cr, pattern, static_cast<int>(count), phase);
}

void CGCairoContext::moveToPoint(double x, double y) { cairo_move_to(m_cr, x, y); }
void CGCairoContext::addLineToPoint(double x, double y) {
  if (!cairo_has_current_point(m_cr)) cairo_move_to(m_cr, x, y);
  else cairo_line_to(m_cr, x, y);
}
void CGCairoContext::addLines(const NSPoint* points, size_t count) {
  // The first point is a move, so these lines form a sub-path of their own and do not join what
  // was there. A count of 0 leaves the path as it was.
  for (size_t i = 0; i < count; ++i) {
    if (i == 0) cairo_move_to(m_cr, points[i].x, points[i].y);
    else cairo_line_to(m_cr, points[i].x, points[i].y);
  }
}
void CGCairoContext::addRect(NSRect rect) {
  cairo_rectangle(m_cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}
void CGCairoContext::addEllipseInRect(NSRect rect) {
  // A zero scale would give cairo a matrix it cannot invert, which is an error on the whole
  // context.
  if (rect.size.width <= 0 || rect.size.height <= 0) return;
  cairo_save(m_cr);
  cairo_translate(m_cr, rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2);
  // A unit circle is stretched to the rectangle: (10, 20, 40, 20) gives the centre (30, 30) and
  // scales of 20 and 10. Points are transformed as they are added, and the restore leaves the path
  // alone, so a later stroke keeps an even line width.
  cairo_scale(m_cr, rect.size.width / 2, rect.size.height / 2);
  // Without a new sub-path, cairo would draw a line from the current point to the start of the
  // circle.
  cairo_new_sub_path(m_cr);
  cairo_arc(m_cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(m_cr);
  cairo_restore(m_cr);
}

void CGCairoContext::addArcToPoint(double x1, double y1, double x2, double y2, double radius) {
  NSPoint current{x1, y1};
  if (cairo_has_current_point(m_cr)) cairo_get_current_point(m_cr, &current.x, &current.y);
  else cairo_move_to(m_cr, x1, y1);
  // With no current point, the current point and the corner coincide, the first leg is empty and
  // the result is just a line to the corner.
  const CGTangentArc arc = CGComputeTangentArc(current, {x1, y1}, {x2, y2}, radius);
  if (!arc.isArc) {
    cairo_line_to(m_cr, x1, y1);
    return;
  }
  cairo_line_to(m_cr, arc.t1.x, arc.t1.y);
  // Angles from atan2 may wrap, as from 170 to -100 degrees. The increasing call adds full turns
  // to the end (here 260) and the negative one takes them off, so the direction has to pick the
  // call.
  if (arc.positive) cairo_arc(m_cr, arc.centre.x, arc.centre.y, radius, arc.start, arc.end);
  else cairo_arc_negative(m_cr, arc.centre.x, arc.centre.y, radius, arc.start, arc.end);
}

void CGCairoContext::closePath() { cairo_close_path(m_cr); }

void CGCairoContext::paint(const Rgba& color, bool preserve, bool stroke) {
  // The context alpha is multiplied in here, so a change of alpha between setting a colour and
  // painting still counts.
  cairo_set_source_rgba(m_cr, color.r, color.g, color.b, color.a * m_alpha);
  if (stroke) preserve ? cairo_stroke_preserve(m_cr) : cairo_stroke(m_cr);
  else preserve ? cairo_fill_preserve(m_cr) : cairo_fill(m_cr);
}

void CGCairoContext::strokePath() { paint(m_stroke, false, true); }
void CGCairoContext::fillPath() {
  cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
  paint(m_fill, false, false);
}
void CGCairoContext::drawPath(CGPathDrawingMode mode) {
  const bool evenOdd = mode == CGPathDrawingMode::kEOFill || mode == CGPathDrawingMode::kEOFillStroke;
  // Set on each call, because the rule stays in the cairo_t and would otherwise carry over from an
  // earlier even-odd fill.
  cairo_set_fill_rule(m_cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  switch (mode) {
    case CGPathDrawingMode::kFill:
    case CGPathDrawingMode::kEOFill: paint(m_fill, false, false); break;
    case CGPathDrawingMode::kStroke: paint(m_stroke, false, true); break;
    case CGPathDrawingMode::kFillStroke:
    case CGPathDrawingMode::kEOFillStroke:
      // The fill keeps the path for the stroke, which then uses it up. Stroking second leaves the
      // inner half of the line on top of the fill; with an alpha below 1 the fill shows through
      // it.
      paint(m_fill, true, false);
      paint(m_stroke, false, true);
      break;
  }
}

void CGCairoContext::drawImage(const NSImage& image, NSRect rect) {
  const NSSize size = image.size();
  if (size.width <= 0 || size.height <= 0 || rect.size.width <= 0 || rect.size.height <= 0) return;
  cairo_save(m_cr);
  // Clears pending path pieces, which would otherwise become part of the clip.
  cairo_new_path(m_cr);
  cairo_rectangle(m_cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
  cairo_clip(m_cr);
  cairo_translate(m_cr, rect.origin.x, rect.origin.y);
  // The image's own size maps onto the rectangle, each axis by itself: 200 by 100 into 50 by 50
  // scales by 0.25 and 0.5. The clip is set before this, in unscaled coordinates.
  cairo_scale(m_cr, rect.size.width / size.width, rect.size.height / size.height);
  cairo_set_source_surface(m_cr, image.surface(), 0, 0);
  // The filter belongs to the source pattern that the line above creates, so it has to be set
  // after it.
  cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_GOOD);
  cairo_paint_with_alpha(m_cr, m_alpha);
  cairo_restore(m_cr);
}

void CGCairoContext::drawAttributedString(const NSAttributedString& text, NSRect rect) {
  if (text.length() == 0 || rect.size.width <= 0) return;
  // The first character's attributes style the whole string. The length test above makes sure
  // there is such a character.
  const NSTextAttributes attributes = text.attributesAtIndex(0);
  const NSFontRef font = attributes.font ? attributes.font : NSFont::systemFontOfSize(NSFont::systemFontSize());
  const NSParagraphStyle style = attributes.paragraphStyle.value_or(NSParagraphStyle{});
  const NSColorRef color = attributes.foregroundColor ? attributes.foregroundColor : NSColor::blackColor();

  // Asked first: the program's font configuration is in place before any layout.
  const std::string family = font->familyName();
  PangoLayout* layout = pango_cairo_create_layout(m_cr);
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, family.c_str());
  // An absolute size is in device units, so no screen resolution is applied to it. Sizes below 1
  // are raised to 1.
  pango_font_description_set_absolute_size(description, std::max(1.0, font->pointSize()) * PANGO_SCALE);
  if (font->isBold()) pango_font_description_set_weight(description, PANGO_WEIGHT_BOLD);
  pango_layout_set_font_description(layout, description);
  // The layout took its own copy of the description.
  pango_font_description_free(description);
  pango_layout_set_width(layout, static_cast<int>(rect.size.width * PANGO_SCALE));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  const std::string utf8 = text.utf8();
  pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));

  cairo_save(m_cr);
  cairo_new_path(m_cr);
  cairo_rectangle(m_cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
  cairo_clip(m_cr);
  cairo_set_source_rgba(m_cr, color->red, color->green, color->blue, color->alpha * m_alpha);
  // Line by line, so a line no higher than the maximum line height and the spacing between
  // lines hold whatever the font's own metrics.
  double top = rect.origin.y;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    const double lineHeight = logical.height / double(PANGO_SCALE);
    const double baselineInLine = (pango_layout_iter_get_baseline(iter) - logical.y) / double(PANGO_SCALE);
    double height = lineHeight;
    if (style.maximumLineHeight > 0) height = std::min(height, style.maximumLineHeight);
    // Applied after the maximum, so the minimum wins if the two conflict.
    if (style.minimumLineHeight > 0) height = std::max(height, style.minimumLineHeight);
    const double baseline = top + height - (lineHeight - baselineInLine);
    cairo_move_to(m_cr, rect.origin.x + logical.x / double(PANGO_SCALE), baseline);
    pango_cairo_show_layout_line(m_cr, pango_layout_iter_get_line_readonly(iter));
    // The test comes after the drawing, so the first line is drawn even in a very low rectangle,
    // and a line that starts inside but ends below is cut by the clip.
    top += height + style.lineSpacing;
  } while (top < rect.origin.y + rect.size.height && pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  cairo_restore(m_cr);
  g_object_unref(layout);
}
