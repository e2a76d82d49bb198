#pragma once
// The gallery's own SVG writer: a drawing context that writes each stroke, fill, image and
// text as an SVG element, so a scene drawn through cairo can be set beside the same scene
// rendered by another program.
#include <string>

#include "platform/appkit/CGContext.h"

class SvgContext final : public CGContext {
 public:
  SvgContext(double width, double height, double scale);
  void setRGBStrokeColor(double r, double g, double b, double a) override;
  void setRGBFillColor(double r, double g, double b, double a) override;
  void setLineWidth(double width) override { m_width = width; }
  void setAlpha(double alpha) override { m_alpha = alpha; }
  void setLineDash(double phase, const double* pattern, size_t count) override;
  void moveToPoint(double x, double y) override;
  void addLineToPoint(double x, double y) override;
  void addLines(const NSPoint* points, size_t count) override;
  void addRect(NSRect rect) override;
  void addEllipseInRect(NSRect rect) override;
  void addArcToPoint(double x1, double y1, double x2, double y2, double radius) override;
  void closePath() override;
  void strokePath() override { emitPath(false, true); }
  void fillPath() override { emitPath(true, false); }
  void drawPath(CGPathDrawingMode mode) override;
  void drawImage(const NSImage& image, NSRect rect) override;
  void drawAttributedString(const NSAttributedString& text, NSRect rect) override;
  // The document, closed.
  std::string finish() const;

 private:
  void emitPath(bool fill, bool stroke);
  std::string m_body, m_path, m_stroke = "rgb(0,0,0)", m_fill = "rgb(0,0,0)", m_dash;
  double m_strokeAlpha = 1, m_fillAlpha = 1, m_width = 1, m_alpha = 1;
  double m_docWidth, m_docHeight, m_scale;
  NSPoint m_current{}, m_subpathStart{};
  bool m_hasCurrent = false;
};
