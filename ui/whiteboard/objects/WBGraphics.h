#pragma once
// The whiteboard's graphics objects: one class per kind of mark, each drawing itself
// into the page's drawing context, with its selection handles, its rectangle and a copy
// of itself. Type codes are the whiteboard core's. A new object takes the core's default
// attributes, asked at each construction. Objects are drawn one after another into one
// context without saving its state, so what one leaves set (alpha, dash, fill colour) is
// what the next finds unless it sets it itself.
// Made on the thread that delivers the core's notice, then handed to the main thread,
// which alone reads, changes and draws them.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/appkit/CGContext.h"
#include "platform/appkit/NSAttributedString.h"
#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSFont.h"
#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSString.h"

class WBGraphicsObj : public NSObject {
 public:
  WBGraphicsObj();
  // A new object of the same class with this one's id, type and attributes; the base
  // class alone copies `selected`, and no class copies `m_zIndex`.
  std::shared_ptr<WBGraphicsObj> copy() const;
  // Equal ids: the class, type and points take no part.
  bool isEqual(const NSObject* other) const override;
  // Nothing for a null context.
  virtual void onDraw(CGContextRef context);

  NSRect rectWithPointsArr(const std::vector<NSPoint>& points) const;
  // The bounding box of every point; an empty list is the zero rectangle.
  static NSRect rectWithPointsArr1(const std::vector<NSPoint>& points);
  // From the first to the last point; equal x or equal y is the zero rectangle.
  static NSRect rectWithPointsArr2(const std::vector<NSPoint>& points);
  // Fills the dash buffer for the style and answers it; an unknown style leaves it.
  const double* dashPattern(int64_t style, double lineWidth);
  // The entries the style uses, remembered; an unknown style keeps the last count.
  size_t dashPatternCount(int64_t style);
  size_t dashCount() const { return m_dash_count; }

  uint32_t m_id = 0;
  int64_t m_obj_type = 0;
  int32_t m_zIndex = 1;
  bool selected = false;

 protected:
  virtual std::shared_ptr<WBGraphicsObj> makeEmpty() const;
  virtual void copyAttributesTo(WBGraphicsObj& to) const;

 private:
  std::array<double, 6> m_dash{};
  size_t m_dash_count = 0;
};

class WBPointGraphics : public WBGraphicsObj {
 public:
  WBPointGraphics();
  std::vector<NSPoint> m_point;
  uint8_t m_point_width;
  NSColorRef m_point_color;

 protected:
  std::shared_ptr<WBGraphicsObj> makeEmpty() const override;
  void copyAttributesTo(WBGraphicsObj& to) const override;
  // The common steps: stroke colour, width, alpha; the dash of the style.
  void setStroke(CGContextRef context, double alpha) const;
  void setDash(CGContextRef context, int64_t style);
  // One handle image per point when selected, at the alpha the context has.
  void drawHandles(CGContextRef context) const;
};

class WBHandGraphics : public WBPointGraphics {
 public:
  WBHandGraphics();

 protected:
  std::shared_ptr<WBGraphicsObj> makeEmpty() const override;
};

class WBLineGraphics : public WBPointGraphics {
 public:
  WBLineGraphics();
  void onDraw(CGContextRef context) override;
  int64_t m_line_style;

 protected:
  std::shared_ptr<WBGraphicsObj> makeEmpty() const override;
  void copyAttributesTo(WBGraphicsObj& to) const override;
  // First to last point, dashed by the style; false when there are fewer than two.
  bool strokeFirstToLast(CGContextRef context);
  // Through every point from the first, dashed by the style; then the handles.
  void drawPolyline(CGContextRef context, double alpha);
};

class WBBeeLineGraphics : public WBLineGraphics {
 public:
  WBBeeLineGraphics();
  void onDraw(CGContextRef context) override;

 protected:
  std::shared_ptr<WBGraphicsObj> makeEmpty() const override;
};

class WBArrowGraphics : public WBLineGraphics {
 public:
  WBArrowGraphics();
  void onDraw(CGContextRef context) override;

 protected:
  std::shared_ptr<WBGraphicsObj> makeEmpty() const override;
};

class WBPencilGraphics : public WBLineGraphics {
 public:
  WBPencilGraphics();
  void onDraw(CGContextRef context) override;

 protected:
  std::shared_ptr<WBGraphicsObj> makeEmpty() const override;
};

// Half transparent, and it leaves the context at that alpha.
class WBMaskPencilGraphics : public WBLineGraphics {
 public:
  WBMaskPencilGraphics();
  void onDraw(CGContextRef context) override;

 protected:
  std::shared_ptr<WBGraphicsObj> makeEmpty() const override;
};

class WBPlaneGraphics : public WBLineGraphics {
 public:
  WBPlaneGraphics();
  void onDraw(CGContextRef context) override;
  int64_t m_fill_mode;
  NSColorRef m_brush_color;
  int64_t m_brush_style;

 protected:
  std::shared_ptr<WBGraphicsObj> makeEmpty() const override;
  void copyAttributesTo(WBGraphicsObj& to) const override;
  // Outline for fill modes 0 and 1, then fill for 1 and 2, each with the path the
  // callback adds (its argument: true for the fill).
  template <class AddPath>
  void drawPlane(CGContextRef context, AddPath addPath);
};

class WBRectGraphics : public WBPlaneGraphics {
 public:
  WBRectGraphics();
  void onDraw(CGContextRef context) override;

 protected:
  std::shared_ptr<WBGraphicsObj> makeEmpty() const override;
};

class WBRoundRectGraphics : public WBPlaneGraphics {
 public:
  WBRoundRectGraphics();
  void onDraw(CGContextRef context) override;
  static void addRoundRect(CGContextRef context, NSRect rect, double radius);

 protected:
  std::shared_ptr<WBGraphicsObj> makeEmpty() const override;
};

class WBEllipseGraphics : public WBPlaneGraphics {
 public:
  WBEllipseGraphics();
  void onDraw(CGContextRef context) override;

 protected:
  std::shared_ptr<WBGraphicsObj> makeEmpty() const override;
};

class WBTextGraphics : public WBPlaneGraphics {
 public:
  WBTextGraphics();
  void onDraw(CGContextRef context) override;
  // The text with a paragraph style (the spacing, maximum line height m_fontSize + 8),
  // the font of m_text_font's name (or "华文楷体" without one) at m_fontSize and
  // m_text_color.
  NSAttributedString changeLineSpaceForLabel(const NSString& text, float space) const;
  std::shared_ptr<NSString> m_text;  // nil: no text
  NSColorRef m_text_color;
  NSFontRef m_text_font;
  double m_fontSize = 0;

 protected:
  std::shared_ptr<WBGraphicsObj> makeEmpty() const override;
  void copyAttributesTo(WBGraphicsObj& to) const override;
};

class WBPictureGraphics : public WBPlaneGraphics {
 public:
  WBPictureGraphics();
  void onDraw(CGContextRef context) override;
  // "{f0-f1-f2-f3f4-f5f6f7f8f9f10}" with the fields as they stand; nil below eleven.
  static std::shared_ptr<NSString> formatGuidString(const NSString* guidText);
  // The picture's file under the whiteboard folder; empty when the GUID text does not
  // parse or the name's last component is not a plain name.
  std::string picturePath() const;
  std::shared_ptr<NSString> m_file_guid;  // nil: none
  std::shared_ptr<NSString> m_file_name = NSString::from("");
  uint32_t m_file_stream_pos = 0;
  uint32_t m_file_stream_length = 0;

 protected:
  std::shared_ptr<WBGraphicsObj> makeEmpty() const override;
  void copyAttributesTo(WBGraphicsObj& to) const override;
};
