// How each kind of object draws itself.
#include <cmath>

#include "platform/appkit/NSImage.h"
#include "ui/whiteboard/objects/WBGraphics.h"
#include "ui/whiteboard/objects/WBPictureStore.h"

namespace {

constexpr const char* kHandleImage = "img-video-item-username";
constexpr double kHandleSize = 10;
constexpr double kOutlineRadius = 3.0, kFillRadius = 5.0;
constexpr const char* kFallbackFont = "华文楷体";

bool SamePoint(NSPoint a, NSPoint b) { return a.x == b.x && a.y == b.y; }

}  // namespace

// A missing colour is drawn black. The colour's own alpha goes into the stroke colour and the
// `alpha` argument into the context, so the two multiply: a 0.5 colour at 0.5 shows at 0.25.
void WBPointGraphics::setStroke(CGContextRef context, double alpha) const {
  const NSColor& color = m_point_color ? *m_point_color : *NSColor::blackColor();
  context->setRGBStrokeColor(color.red, color.green, color.blue, color.alpha);
  context->setLineWidth(m_point_width);
  context->setAlpha(alpha);
}

void WBPointGraphics::setDash(CGContextRef context, int64_t style) {
  const double* pattern = dashPattern(style, m_point_width);
  // The pattern is the object's own buffer, which dashPattern has just filled; the count must be
  // asked for the same style, or the context would read entries that belong to another one.
  context->setLineDash(0, pattern, dashPatternCount(style));
}

void WBPointGraphics::drawHandles(CGContextRef context) const {
  if (!selected) return;
  const auto image = NSImage::imageNamed(kHandleImage);
  if (!image) return;
  // Each handle is centred on its point: a point at (50, 20) gets the square from (45, 15) to (55,
  // 25).
  for (const NSPoint& p : m_point)
    context->drawImage(*image, NSRect{{p.x - kHandleSize / 2, p.y - kHandleSize / 2}, {kHandleSize, kHandleSize}});
}

void WBLineGraphics::onDraw(CGContextRef context) {
  if (context == nullptr) return;
  // Two equal leading points end the drawing here, before the handles, even when the object is
  // selected.
  if (m_point.size() >= 2 && SamePoint(m_point[0], m_point[1])) return;
  if (m_point.size() == 2) {
    setStroke(context, 1.0);
    context->moveToPoint(m_point[0].x, m_point[0].y);
    context->addLineToPoint(m_point[1].x, m_point[1].y);
    context->strokePath();
  }
  drawHandles(context);
}

bool WBLineGraphics::strokeFirstToLast(CGContextRef context) {
  if (m_point.size() < 2) return false;
  setStroke(context, 1.0);
  context->moveToPoint(m_point.front().x, m_point.front().y);
  context->addLineToPoint(m_point.back().x, m_point.back().y);
  // Dashing is context state read when the path is stroked, so it may follow the path's
  // construction but must precede strokePath.
  setDash(context, m_line_style);
  context->strokePath();
  return true;
}

void WBLineGraphics::drawPolyline(CGContextRef context, double alpha) {
  if (!m_point.empty()) {
    setStroke(context, alpha);
    context->moveToPoint(m_point[0].x, m_point[0].y);
    // The loop begins with the first point again, so a single point still gives a path with one
    // segment of no length. Everything is stroked as one path: at alpha 0.5 a line that crosses
    // itself does not darken at the crossing.
    for (const NSPoint& p : m_point) context->addLineToPoint(p.x, p.y);
    setDash(context, m_line_style);
    context->strokePath();
  }
  drawHandles(context);
}

void WBBeeLineGraphics::onDraw(CGContextRef context) {
  if (context == nullptr) return;
  strokeFirstToLast(context);
  drawHandles(context);
}

void WBArrowGraphics::onDraw(CGContextRef context) {
  if (context == nullptr) return;
  if (strokeFirstToLast(context)) {
    const NSPoint a = m_point.front(), b = m_point.back();
    // Coincident ends give the head no direction: the shaft alone is drawn.
    if (!SamePoint(a, b)) {
      // Each side of the head is one line width long and lies 22.5 degrees off the shaft. From (0,
      // 0) to (100, 0) at width 10, the corners are about (90.8, 3.8) and (90.8, -3.8), with the
      // tip at (100, 0).
      const double w = m_point_width, delta = M_PI / 8;
      // A vertical shaft divides by zero and gives an infinity, whose arctangent is a right angle
      // as needed; 0/0 cannot occur, because coincident ends are excluded above.
      const double theta = std::atan((b.y - a.y) / (b.x - a.x));
      NSPoint head[3];
      // The arctangent covers only half a turn and is the same for a shaft and its reverse, so a
      // shaft running left needs its corners on the other side of the tip.
      if (a.x > b.x) {
        head[0] = {b.x + w * std::cos(-delta - theta), b.y - w * std::sin(-delta - theta)};
        head[1] = {b.x + w * std::cos(delta - theta), b.y - w * std::sin(delta - theta)};
      } else {
        head[0] = {b.x - w * std::cos(theta - delta), b.y - w * std::sin(theta - delta)};
        head[1] = {b.x - w * std::cos(theta + delta), b.y - w * std::sin(theta + delta)};
      }
      head[2] = b;
      context->addLines(head, 3);
      context->closePath();
      // The shaft's dash is still set; without this the small head would get a broken outline.
      context->setLineDash(0, nullptr, 0);
      context->drawPath(CGPathDrawingMode::kFillStroke);
    }
  }
  drawHandles(context);
}

void WBPencilGraphics::onDraw(CGContextRef context) {
  if (context == nullptr) return;
  drawPolyline(context, 1.0);
}

void WBMaskPencilGraphics::onDraw(CGContextRef context) {
  if (context == nullptr) return;
  drawPolyline(context, 0.5);
}

template <class AddPath>
void WBPlaneGraphics::drawPlane(CGContextRef context, AddPath addPath) {
  if (m_point.size() >= 2) {
    const NSRect rect = rectWithPointsArr(m_point);
    // Needed for fill mode 2, which skips setStroke and would otherwise keep the alpha of the
    // object drawn before.
    context->setAlpha(1.0);
    if (m_fill_mode == 0 || m_fill_mode == 1) {
      setStroke(context, 1.0);
      addPath(rect, false);
      setDash(context, m_line_style);
      context->strokePath();
    }
    if (m_fill_mode == 1 || m_fill_mode == 2) {
      const NSColor& color = m_brush_color ? *m_brush_color : *NSColor::blackColor();
      context->setRGBFillColor(color.red, color.green, color.blue, color.alpha);
      // Stroking used up the path, so mode 1 adds it a second time. The fill comes last and covers
      // the inner half of the outline.
      addPath(rect, true);
      context->fillPath();
    }
  }
  drawHandles(context);
}

void WBRectGraphics::onDraw(CGContextRef context) {
  if (context == nullptr) return;
  drawPlane(context, [&](NSRect rect, bool) { context->addRect(rect); });
}

void WBEllipseGraphics::onDraw(CGContextRef context) {
  if (context == nullptr) return;
  drawPlane(context, [&](NSRect rect, bool) { context->addEllipseInRect(rect); });
}

void WBRoundRectGraphics::onDraw(CGContextRef context) {
  if (context == nullptr) return;
  drawPlane(context,
            [&](NSRect rect, bool fill) { addRoundRect(context, rect, fill ? kFillRadius : kOutlineRadius); });
}

void WBRoundRectGraphics::addRoundRect(CGContextRef context, NSRect rect, double r) {
  const double minX = rect.origin.x, minY = rect.origin.y;
  const double maxX = minX + rect.size.width, maxY = minY + rect.size.height;
  const double midX = minX + rect.size.width / 2, midY = minY + rect.size.height / 2;
  // Each arc call also adds the straight edge leading to it, and the midpoints only give the
  // direction of the next edge. For a 100 by 60 rectangle at the origin with radius 3, the path
  // starts at (0, 57), its arcs end at (3, 0), (100, 3), (97, 60) and (0, 57), and so it meets its
  // start without closePath.
  context->moveToPoint(minX, maxY - r);
  context->addArcToPoint(minX, minY, midX, minY, r);
  context->addArcToPoint(maxX, minY, maxX, midY, r);
  context->addArcToPoint(maxX, maxY, midX, maxY, r);
  context->addArcToPoint(minX, maxY, minX, midY, r);
}

NSAttributedString WBTextGraphics::changeLineSpaceForLabel(const NSString& text, float space) const {
  NSTextAttributes attributes;
  NSParagraphStyle style;
  style.lineSpacing = space;
  style.maximumLineHeight = m_fontSize + 8;
  attributes.paragraphStyle = style;
  attributes.font = NSFont::fontWithName(m_text_font ? m_text_font->fontName() : kFallbackFont, m_fontSize);
  attributes.foregroundColor = m_text_color;
  return NSAttributedString::fromUTF16(text.utf16(), attributes);
}

void WBTextGraphics::onDraw(CGContextRef context) {
  if (context == nullptr) return;
  const bool hasText = m_text && m_text->length() > 0;
  // An object without text shows no handles either, even when selected.
  if (!hasText) return;
  if (m_point.size() >= 2) {
    const NSRect rect = rectWithPointsArr(m_point);
    context->setAlpha(1.0);
    context->drawAttributedString(changeLineSpaceForLabel(*m_text, 0), rect);
  }
  drawHandles(context);
}

void WBPictureGraphics::onDraw(CGContextRef context) {
  if (context == nullptr) return;
  if (m_point.size() >= 2) {
    const std::string path = picturePath();
    // With no usable path or no image the picture is left out, but the handles below are still
    // drawn, so a selected object stays visible.
    if (const auto image = path.empty() ? nullptr : WBPictureStore::shared().imageAtPath(path)) {
      const NSRect rect = rectWithPointsArr(m_point);
      context->setAlpha(1.0);
      context->drawImage(*image, rect);
    }
  }
  drawHandles(context);
}
