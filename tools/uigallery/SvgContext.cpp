#include "tools/uigallery/SvgContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

std::string Num(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

std::string Rgb(double r, double g, double b) {
  const auto byte = [](double c) { return std::to_string(static_cast<int>(std::lround(std::clamp(c, 0.0, 1.0) * 255))); };
  return "rgb(" + byte(r) + "," + byte(g) + "," + byte(b) + ")";
}

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string Base64(const std::string& bytes) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
    out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], table[v & 63]};
  }
  if (i + 1 == bytes.size()) {
    const unsigned v = (unsigned char)bytes[i] << 16;
    out += {table[v >> 18], table[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
    out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], '='};
  }
  return out;
}

}  // namespace

SvgContext::SvgContext(double width, double height, double scale)
    : m_docWidth(width), m_docHeight(height), m_scale(scale) {}

void SvgContext::setRGBStrokeColor(double r, double g, double b, double a) {
  m_stroke = Rgb(r, g, b);
  m_strokeAlpha = a;
}
void SvgContext::setRGBFillColor(double r, double g, double b, double a) {
  m_fill = Rgb(r, g, b);
  m_fillAlpha = a;
}
void SvgContext::setLineDash(double, const double* pattern, size_t count) {
  m_dash.clear();
  for (size_t i = 0; pattern != nullptr && i < count; ++i) m_dash += (i ? "," : "") + Num(pattern[i]);
}

void SvgContext::moveToPoint(double x, double y) {
  m_path += "M" + Num(x) + " " + Num(y) + " ";
  m_current = m_subpathStart = {x, y};
  m_hasCurrent = true;
}
void SvgContext::addLineToPoint(double x, double y) {
  if (!m_hasCurrent) return moveToPoint(x, y);
  m_path += "L" + Num(x) + " " + Num(y) + " ";
  m_current = {x, y};
}
void SvgContext::addLines(const NSPoint* points, size_t count) {
  for (size_t i = 0; i < count; ++i) i == 0 ? moveToPoint(points[i].x, points[i].y) : addLineToPoint(points[i].x, points[i].y);
}
void SvgContext::addRect(NSRect r) {
  moveToPoint(r.origin.x, r.origin.y);
  addLineToPoint(r.origin.x + r.size.width, r.origin.y);
  addLineToPoint(r.origin.x + r.size.width, r.origin.y + r.size.height);
  addLineToPoint(r.origin.x, r.origin.y + r.size.height);
  closePath();
}
void SvgContext::addEllipseInRect(NSRect r) {
  if (r.size.width <= 0 || r.size.height <= 0) return;
  const double rx = r.size.width / 2, ry = r.size.height / 2, cx = r.origin.x + rx, cy = r.origin.y + ry;
  moveToPoint(cx + rx, cy);
  m_path += "A" + Num(rx) + " " + Num(ry) + " 0 1 1 " + Num(cx - rx) + " " + Num(cy) + " ";
  m_path += "A" + Num(rx) + " " + Num(ry) + " 0 1 1 " + Num(cx + rx) + " " + Num(cy) + " ";
  closePath();
}
void SvgContext::addArcToPoint(double x1, double y1, double x2, double y2, double radius) {
  if (!m_hasCurrent) moveToPoint(x1, y1);
  const CGTangentArc arc = CGComputeTangentArc(m_current, {x1, y1}, {x2, y2}, radius);
  if (!arc.isArc) return addLineToPoint(x1, y1);
  addLineToPoint(arc.t1.x, arc.t1.y);
  double sweep = arc.end - arc.start;
  if (arc.positive && sweep < 0) sweep += 2 * M_PI;
  if (!arc.positive && sweep > 0) sweep -= 2 * M_PI;
  const bool large = std::fabs(sweep) > M_PI;
  m_path += "A" + Num(radius) + " " + Num(radius) + " 0 " + (large ? "1 " : "0 ") + (arc.positive ? "1 " : "0 ") +
            Num(arc.t2.x) + " " + Num(arc.t2.y) + " ";
  m_current = arc.t2;
}
void SvgContext::closePath() {
  m_path += "Z ";
  m_current = m_subpathStart;
}

void SvgContext::emitPath(bool fill, bool stroke) {
  if (!m_path.empty()) {
    std::string element = "<path d=\"" + m_path + "\"";
    element += fill ? " fill=\"" + m_fill + "\" fill-opacity=\"" + Num(m_fillAlpha * m_alpha) + "\"" : " fill=\"none\"";
    if (stroke) {
      // Cairo's miter limit, 10: SVG's own, 4, would bevel the sharp joins cairo mitres.
      element += " stroke=\"" + m_stroke + "\" stroke-opacity=\"" + Num(m_strokeAlpha * m_alpha) +
                 "\" stroke-width=\"" + Num(m_width) +
                 "\" stroke-linejoin=\"miter\" stroke-miterlimit=\"10\" stroke-linecap=\"butt\"";
      if (!m_dash.empty()) element += " stroke-dasharray=\"" + m_dash + "\"";
    }
    m_body += element + "/>\n";
  }
  m_path.clear();
  m_hasCurrent = false;
}

void SvgContext::drawPath(CGPathDrawingMode mode) {
  const std::string path = m_path;
  switch (mode) {
    case CGPathDrawingMode::kFill:
    case CGPathDrawingMode::kEOFill: emitPath(true, false); break;
    case CGPathDrawingMode::kStroke: emitPath(false, true); break;
    default:
      emitPath(true, false);
      m_path = path;
      emitPath(false, true);
      break;
  }
}

void SvgContext::drawImage(const NSImage& image, NSRect rect) {
  std::string png;
  if (cairo_surface_write_to_png_stream(image.surface(), AppendBytes, &png) != CAIRO_STATUS_SUCCESS) return;
  m_body += "<image x=\"" + Num(rect.origin.x) + "\" y=\"" + Num(rect.origin.y) + "\" width=\"" +
            Num(rect.size.width) + "\" height=\"" + Num(rect.size.height) + "\" preserveAspectRatio=\"none\" opacity=\"" +
            Num(m_alpha) + "\" href=\"data:image/png;base64," + Base64(png) + "\"/>\n";
}

void SvgContext::drawAttributedString(const NSAttributedString& text, NSRect rect) {
  if (text.length() == 0) return;
  const NSTextAttributes attributes = text.attributesAtIndex(0);
  const double size = attributes.font ? attributes.font->pointSize() : 13;
  const std::string family = attributes.font ? attributes.font->familyName() : "DejaVu Sans";
  const NSColorRef color = attributes.foregroundColor ? attributes.foregroundColor : NSColor::blackColor();
  const double lineHeight = attributes.paragraphStyle && attributes.paragraphStyle->maximumLineHeight > 0
                                ? attributes.paragraphStyle->maximumLineHeight
                                : size * 1.25;
  // One line per line break; the scenes keep their texts within their rectangles' width.
  std::string all = text.utf8();
  double top = rect.origin.y;
  size_t start = 0;
  while (start <= all.size() && top < rect.origin.y + rect.size.height) {
    const size_t end = all.find('\n', start);
    const std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The first baseline at about the ascent of the fonts the scenes use.
    m_body += "<text x=\"" + Num(rect.origin.x) + "\" y=\"" + Num(top + size * 0.9) +
              "\" font-family=\"" + Escape(family) + "\" font-size=\"" + Num(size) + "\" fill=\"" +
              Rgb(color->red, color->green, color->blue) + "\" fill-opacity=\"" + Num(m_alpha) + "\">" + Escape(line) +
              "</text>\n";
    top += lineHeight;
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

std::string SvgContext::finish() const {
  const std::string w = Num(m_docWidth * m_scale), h = Num(m_docHeight * m_scale);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w +
         "\" height=\"" + h + "\" viewBox=\"0 0 " + Num(m_docWidth) + " " + Num(m_docHeight) + "\">\n" +
         "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n" + m_body + "</svg>\n";
}
