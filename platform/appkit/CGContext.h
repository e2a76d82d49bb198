#pragma once
// A drawing context with the semantics the whiteboard's objects draw with: RGB colours,
// a line width, a context alpha applied to everything drawn after it, a dash, a current
// path (lines, rectangle, inscribed ellipse, tangent arc to a point), stroke, fill and
// fill-and-stroke, images into a rectangle and attributed strings. State set by one
// drawing stays for the next: nothing is saved or restored between objects. Two
// backends: cairo (pixels) and a recording one that logs every call with its arguments
// for exact tests. Main thread only.
// Leaves out: transforms, clipping, gradients, save and restore, colour spaces.
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSAttributedString.h"
#include "platform/appkit/NSImage.h"
#include "platform/foundation/NSGeometry.h"

enum class CGPathDrawingMode { kFill = 0, kEOFill = 1, kStroke = 2, kFillStroke = 3, kEOFillStroke = 4 };

class CGContext {
 public:
  virtual ~CGContext() = default;
  virtual void setRGBStrokeColor(double r, double g, double b, double a) = 0;
  virtual void setRGBFillColor(double r, double g, double b, double a) = 0;
  virtual void setLineWidth(double width) = 0;
  virtual void setAlpha(double alpha) = 0;
  // count 0 (or a null pattern) strokes solid.
  virtual void setLineDash(double phase, const double* pattern, size_t count) = 0;
  virtual void moveToPoint(double x, double y) = 0;
  virtual void addLineToPoint(double x, double y) = 0;
  // A move to the first point and lines to the others.
  virtual void addLines(const NSPoint* points, size_t count) = 0;
  virtual void addRect(NSRect rect) = 0;
  virtual void addEllipseInRect(NSRect rect) = 0;
  // The arc of the radius tangent to the line from the current point to (x1, y1) and to
  // the line from there to (x2, y2); a straight line to (x1, y1) where it degenerates.
  virtual void addArcToPoint(double x1, double y1, double x2, double y2, double radius) = 0;
  virtual void closePath() = 0;
  // Each consumes the current path.
  virtual void strokePath() = 0;
  virtual void fillPath() = 0;
  virtual void drawPath(CGPathDrawingMode mode) = 0;
  // Scaled to fill the rectangle, at the context alpha.
  virtual void drawImage(const NSImage& image, NSRect rect) = 0;
  // Laid out by Pango in the rectangle's width, from its top, cut at its bottom.
  virtual void drawAttributedString(const NSAttributedString& text, NSRect rect) = 0;
};
using CGContextRef = CGContext*;

// Draws into a cairo context, y down. Starts black, width 1, alpha 1, solid.
class CGCairoContext final : public CGContext {
 public:
  explicit CGCairoContext(cairo_t* cr);
  void setRGBStrokeColor(double r, double g, double b, double a) override;
  void setRGBFillColor(double r, double g, double b, double a) override;
  void setLineWidth(double width) override;
  void setAlpha(double alpha) override;
  void setLineDash(double phase, const double* pattern, size_t count) override;
  void moveToPoint(double x, double y) override;
  void addLineToPoint(double x, double y) override;
  void addLines(const NSPoint* points, size_t count) override;
  void addRect(NSRect rect) override;
  void addEllipseInRect(NSRect rect) override;
  void addArcToPoint(double x1, double y1, double x2, double y2, double radius) override;
  void closePath() override;
  void strokePath() override;
  void fillPath() override;
  void drawPath(CGPathDrawingMode mode) override;
  void drawImage(const NSImage& image, NSRect rect) override;
  void drawAttributedString(const NSAttributedString& text, NSRect rect) override;

 private:
  struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
  };
  void paint(const Rgba& color, bool preserve, bool stroke);

  cairo_t* m_cr;
  Rgba m_stroke, m_fill;
  double m_alpha = 1;
};

// Logs each call as one line, numbers printed with up to two decimals
// ("setLineDash 0 [12, 4]"); keeps the alpha so a drawn image records the one it got.
class CGRecordingContext final : public CGContext {
 public:
  void setRGBStrokeColor(double r, double g, double b, double a) override;
  void setRGBFillColor(double r, double g, double b, double a) override;
  void setLineWidth(double width) override;
  void setAlpha(double alpha) override;
  void setLineDash(double phase, const double* pattern, size_t count) override;
  void moveToPoint(double x, double y) override;
  void addLineToPoint(double x, double y) override;
  void addLines(const NSPoint* points, size_t count) override;
  void addRect(NSRect rect) override;
  void addEllipseInRect(NSRect rect) override;
  void addArcToPoint(double x1, double y1, double x2, double y2, double radius) override;
  void closePath() override;
  void strokePath() override;
  void fillPath() override;
  void drawPath(CGPathDrawingMode mode) override;
  void drawImage(const NSImage& image, NSRect rect) override;
  void drawAttributedString(const NSAttributedString& text, NSRect rect) override;

  const std::vector<std::string>& calls() const { return m_calls; }
  void clear() { m_calls.clear(); }
  double alpha() const { return m_alpha; }
  // The attributed strings drawn, in order.
  const std::vector<NSAttributedString>& strings() const { return m_strings; }

 private:
  void log(std::string line) { m_calls.push_back(std::move(line)); }
  std::vector<std::string> m_calls;
  std::vector<NSAttributedString> m_strings;
  double m_alpha = 1;
};

// The arc that addArcToPoint adds after the current point (x0, y0): a line to t1, then
// the arc round the centre from angle `start` to `end`, increasing when `positive` (y
// down: clockwise on the screen). Not an arc (a line to the corner) where the legs are
// one line, a leg is empty or the radius is not positive.
struct CGTangentArc {
  bool isArc = false;
  NSPoint t1{}, t2{}, centre{};
  double start = 0, end = 0;
  bool positive = true;
};
CGTangentArc CGComputeTangentArc(NSPoint current, NSPoint corner, NSPoint toward, double radius);

// "12.5", "3.06", "-3.06", "0": at most two decimals, no trailing zeros.
std::string CGFormatNumber(double value);
