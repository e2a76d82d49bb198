// Construction with the core's defaults, copying, equality, rectangles and dashes.
#include <algorithm>
#include <limits>

#include "multiwhiteboard/WBGraphicsObj.h"
#include "ui/whiteboard/objects/WBColorCoding.h"
#include "ui/whiteboard/objects/WBGraphics.h"

namespace {

// The core's getters write through a pointer. value starts at 0, so one that writes nothing yields
// opaque black.
NSColorRef CoreColor(void (*getDefault)(uint32_t*)) {
  uint32_t value = 0;
  getDefault(&value);
  return WBColorFromCore(value);
}

// Builds a separate colour from the four components, so alpha survives, as it would not through a
// core value. Null stays null.
NSColorRef CopyColor(const NSColorRef& color) {
  return color ? NSColor::colorWithRGBA(color->red, color->green, color->blue, color->alpha) : nullptr;
}

std::shared_ptr<NSString> CopyText(const std::shared_ptr<NSString>& text) {
  return text ? NSString::fromUTF16(text->utf16()) : nullptr;
}

}  // namespace

WBGraphicsObj::WBGraphicsObj() = default;

// Clones in two virtual steps: makeEmpty builds the same concrete type with its defaults, then
// copyAttributesTo overwrites them. The id goes along, so the copy is isEqual to its source.
std::shared_ptr<WBGraphicsObj> WBGraphicsObj::copy() const {
  auto made = makeEmpty();
  made->m_id = m_id;
  made->m_obj_type = m_obj_type;
  copyAttributesTo(*made);
  return made;
}

// A subclass needs its own override; without one, copy() would build the parent's type and the
// cast in the subclass's copyAttributesTo would reach past the object.
std::shared_ptr<WBGraphicsObj> WBGraphicsObj::makeEmpty() const { return std::make_shared<WBGraphicsObj>(); }
void WBGraphicsObj::copyAttributesTo(WBGraphicsObj& to) const { to.selected = selected; }

// Only the id decides; type and attributes play no part. Null, or an object outside this class
// family, fails the cast and compares unequal.
bool WBGraphicsObj::isEqual(const NSObject* other) const {
  const auto* object = dynamic_cast<const WBGraphicsObj*>(other);
  return object != nullptr && object->m_id == m_id;
}

void WBGraphicsObj::onDraw(CGContextRef) {}

NSRect WBGraphicsObj::rectWithPointsArr(const std::vector<NSPoint>& points) const {
  // An id of 0 with a type from 5 to 8 (rectangle, round rectangle, ellipse, text) takes its box
  // from the first and last points alone; anything else encloses all points. For (0,0), (9,9),
  // (4,5) that is 4 by 5 against 9 by 9.
  const bool beingDrawn = m_id == 0 && m_obj_type >= 5 && m_obj_type <= 8;
  return beingDrawn ? rectWithPointsArr2(points) : rectWithPointsArr1(points);
}

NSRect WBGraphicsObj::rectWithPointsArr1(const std::vector<NSPoint>& points) {
  // Without this the untouched start values would give an origin at the largest double and a size
  // of minus infinity.
  if (points.empty()) return NSRect{};
  // Both corners start at the far ends of the doubles, so a shape lying wholly at
  // negative coordinates keeps its own far corner.
  constexpr double kMax = std::numeric_limits<double>::max();
  double minX = kMax, minY = kMax, maxX = -kMax, maxY = -kMax;
  for (const NSPoint& p : points) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  return NSRect{{minX, minY}, {maxX - minX, maxY - minY}};
}

// Turns a drag in any diagonal direction into a box with a positive size: from (10,2) to (4,8)
// gives origin (4,2) and size 6 by 6.
NSRect WBGraphicsObj::rectWithPointsArr2(const std::vector<NSPoint>& points) {
  if (points.empty()) return NSRect{};
  const NSPoint a = points.front(), b = points.back();
  if (a.x < b.x && a.y < b.y) return NSRect{{a.x, a.y}, {b.x - a.x, b.y - a.y}};
  if (a.x > b.x && a.y > b.y) return NSRect{{b.x, b.y}, {a.x - b.x, a.y - b.y}};
  if (a.x < b.x && a.y > b.y) return NSRect{{a.x, b.y}, {b.x - a.x, a.y - b.y}};
  if (a.x > b.x && a.y < b.y) return NSRect{{b.x, a.y}, {a.x - b.x, b.y - a.y}};
  // The comparisons above are strict, so two points sharing an x or a y, or a single point, end
  // here.
  return NSRect{};
}

// Lengths alternate painted and gap and scale with the width w: style 3 at width 2 gives 6, 2, 2,
// 2, a dash and a dot. The pointer leads into m_dash, so a later call on the same object can
// change what it shows.
const double* WBGraphicsObj::dashPattern(int64_t style, double w) {
  switch (style) {
    case 0: break;
    case 1: m_dash = {3 * w, w}; break;
    case 2: m_dash = {w, w}; break;
    case 3: m_dash = {3 * w, w, w, w}; break;
    case 4: m_dash = {3 * w, w, w, w, w, w}; break;
    default: break;
  }
  return m_dash.data();
}

size_t WBGraphicsObj::dashPatternCount(int64_t style) {
  switch (style) {
    // Core Graphics draws a solid line for a count of 0, so whatever m_dash holds goes unread.
    case 0: m_dash_count = 0; break;
    case 1:
    case 2: m_dash_count = 2; break;
    case 3: m_dash_count = 4; break;
    case 4: m_dash_count = 6; break;
    default: break;
  }
  return m_dash_count;
}

WBPointGraphics::WBPointGraphics()
    : m_point_width(static_cast<uint8_t>(multiwhiteboard::GetDefaultLineWidth())),
      m_point_color(CoreColor(&multiwhiteboard::GetDefaultLineColor)) {
  // A constructor runs after its parent's and overwrites the type, so the most derived one wins: a
  // WBTextGraphics passes through 11, 12 and 13 before ending at 8.
  m_obj_type = 11;
}
std::shared_ptr<WBGraphicsObj> WBPointGraphics::makeEmpty() const { return std::make_shared<WBPointGraphics>(); }
void WBPointGraphics::copyAttributesTo(WBGraphicsObj& to) const {
  // The cast is unchecked: the target must be of this class or one below it, which copy() arranges
  // by taking it from makeEmpty.
  auto& target = static_cast<WBPointGraphics&>(to);
  target.m_point = m_point;
  target.m_point_width = m_point_width;
  target.m_point_color = CopyColor(m_point_color);
}

WBHandGraphics::WBHandGraphics() { m_obj_type = 9; }
std::shared_ptr<WBGraphicsObj> WBHandGraphics::makeEmpty() const { return std::make_shared<WBHandGraphics>(); }

WBLineGraphics::WBLineGraphics() : m_line_style(multiwhiteboard::GetDefaultLineStyle()) { m_obj_type = 12; }
std::shared_ptr<WBGraphicsObj> WBLineGraphics::makeEmpty() const { return std::make_shared<WBLineGraphics>(); }
void WBLineGraphics::copyAttributesTo(WBGraphicsObj& to) const {
  WBPointGraphics::copyAttributesTo(to);
  static_cast<WBLineGraphics&>(to).m_line_style = m_line_style;
}

WBBeeLineGraphics::WBBeeLineGraphics() { m_obj_type = 1; }
std::shared_ptr<WBGraphicsObj> WBBeeLineGraphics::makeEmpty() const { return std::make_shared<WBBeeLineGraphics>(); }
WBArrowGraphics::WBArrowGraphics() { m_obj_type = 2; }
std::shared_ptr<WBGraphicsObj> WBArrowGraphics::makeEmpty() const { return std::make_shared<WBArrowGraphics>(); }
WBPencilGraphics::WBPencilGraphics() { m_obj_type = 3; }
std::shared_ptr<WBGraphicsObj> WBPencilGraphics::makeEmpty() const { return std::make_shared<WBPencilGraphics>(); }
WBMaskPencilGraphics::WBMaskPencilGraphics() { m_obj_type = 4; }
std::shared_ptr<WBGraphicsObj> WBMaskPencilGraphics::makeEmpty() const {
  return std::make_shared<WBMaskPencilGraphics>();
}

WBPlaneGraphics::WBPlaneGraphics()
    : m_fill_mode(multiwhiteboard::GetDefaultFillMode()),
      m_brush_color(CoreColor(&multiwhiteboard::GetDefaultBrushColor)),
      m_brush_style(multiwhiteboard::GetDefaultFillStyle()) {
  m_obj_type = 13;
}
std::shared_ptr<WBGraphicsObj> WBPlaneGraphics::makeEmpty() const { return std::make_shared<WBPlaneGraphics>(); }
void WBPlaneGraphics::copyAttributesTo(WBGraphicsObj& to) const {
  // The parent's fields go first; without this call the copy would keep the default line style,
  // width and colour.
  WBLineGraphics::copyAttributesTo(to);
  auto& target = static_cast<WBPlaneGraphics&>(to);
  target.m_fill_mode = m_fill_mode;
  target.m_brush_color = CopyColor(m_brush_color);
  target.m_brush_style = m_brush_style;
}
void WBPlaneGraphics::onDraw(CGContextRef) {}

WBRectGraphics::WBRectGraphics() { m_obj_type = 5; }
std::shared_ptr<WBGraphicsObj> WBRectGraphics::makeEmpty() const { return std::make_shared<WBRectGraphics>(); }
WBRoundRectGraphics::WBRoundRectGraphics() { m_obj_type = 6; }
std::shared_ptr<WBGraphicsObj> WBRoundRectGraphics::makeEmpty() const {
  return std::make_shared<WBRoundRectGraphics>();
}
WBEllipseGraphics::WBEllipseGraphics() { m_obj_type = 7; }
std::shared_ptr<WBGraphicsObj> WBEllipseGraphics::makeEmpty() const { return std::make_shared<WBEllipseGraphics>(); }

WBTextGraphics::WBTextGraphics()
    : m_text_color(CoreColor(&multiwhiteboard::GetDefaultTextColor)),
      m_text_font(NSFont::fontWithName("Times", NSFont::systemFontSize())) {
  m_obj_type = 8;
}
std::shared_ptr<WBGraphicsObj> WBTextGraphics::makeEmpty() const { return std::make_shared<WBTextGraphics>(); }
void WBTextGraphics::copyAttributesTo(WBGraphicsObj& to) const {
  WBPlaneGraphics::copyAttributesTo(to);
  auto& target = static_cast<WBTextGraphics&>(to);
  target.m_text = CopyText(m_text);
  target.m_text_color = CopyColor(m_text_color);
  target.m_text_font = m_text_font ? NSFont::fontWithName(m_text_font->fontName(), m_text_font->pointSize()) : nullptr;
  target.m_fontSize = m_fontSize;
}

WBPictureGraphics::WBPictureGraphics() { m_obj_type = 10; }
std::shared_ptr<WBGraphicsObj> WBPictureGraphics::makeEmpty() const { return std::make_shared<WBPictureGraphics>(); }
void WBPictureGraphics::copyAttributesTo(WBGraphicsObj& to) const {
  WBPlaneGraphics::copyAttributesTo(to);
  auto& target = static_cast<WBPictureGraphics&>(to);
  target.m_file_guid = CopyText(m_file_guid);
  target.m_file_name = CopyText(m_file_name);
  // Only the two numbers are copied; no file is read, and the copy names the same file as its
  // source.
  target.m_file_stream_pos = m_file_stream_pos;
  target.m_file_stream_length = m_file_stream_length;
}
