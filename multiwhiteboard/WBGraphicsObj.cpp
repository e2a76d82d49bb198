/*
 * Creates, copies and checks the drawable objects of a page. Each object draws an id from one
 * counter shared by the process and gets a type code from its constructor; that code later picks
 * the branch in CopyWBGraphicsObj and HasValidPointCount, so it has to agree with the object's
 * class. CreateWBGraphicsObj hands out an object its caller owns and must delete, for which
 * FreeWBGraphicsObj serves. Constructors and default getters draw on the same constants, so a
 * change of colour or width reaches both.
 */
#include "multiwhiteboard/WBGraphicsObj.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>

#include "base/WClock.h"
#include "base/guid_text.h"

namespace multiwhiteboard {

namespace {

constexpr uint32_t kDefaultColor = 0x00FF00;
constexpr uint8_t kDefaultWidth = 8;

uint32_t RandomCounterStart() {
  std::random_device device;
  return device();
}

std::atomic<uint32_t>& ObjectCounter() {
  // A static inside the function is initialised once, on first use, even with several threads, and
  // is ready for objects built before main.
  static std::atomic<uint32_t> counter{RandomCounterStart()};
  return counter;
}

// Copies only when both objects really are of class T, since m_obj_type is a public field and
// alone does not prove the class. A source derived from T is accepted as well. On false the
// destination is untouched.
template <class T>
bool CopyAs(WBGraphicsObj* dest, const WBGraphicsObj* src, void (*fields)(T*, const T*)) {
  auto* d = dynamic_cast<T*>(dest);
  const auto* s = dynamic_cast<const T*>(src);
  if (d == nullptr || s == nullptr) return false;
  fields(d, s);
  return true;
}

void CopyPointFields(WBPointGraphics* d, const WBPointGraphics* s) {
  // The id goes along, so the copy stands for the same object and not for a new one.
  d->m_id = s->m_id;
  d->m_obj_type = s->m_obj_type;
  d->m_point = s->m_point;
  d->m_point_color = s->m_point_color;
  d->m_point_width = s->m_point_width;
}

void CopyLineFields(WBLineGraphics* d, const WBLineGraphics* s) {
  CopyPointFields(d, s);
  d->m_line_style = s->m_line_style;
}

// Each helper first runs the one for its base class, so a field added to a class belongs in that
// class's helper and reaches the derived types from there.
void CopyPlaneFields(WBPlaneGraphics* d, const WBPlaneGraphics* s) {
  CopyLineFields(d, s);
  d->m_fill_mode = s->m_fill_mode;
  d->m_brush_color = s->m_brush_color;
  d->m_brush_style = s->m_brush_style;
}

}  // namespace

// Takes a plain number, because types also come from received documents; an unlisted one gives
// Unknown, which the callers refuse.
WBObjFamily WBObjFamilyOf(uint32_t type) {
  switch (type) {
    case WB_OBJ_BASE: return WBObjFamily::Base;
    case WB_OBJ_POINT: return WBObjFamily::Point;
    case WB_OBJ_HAND: return WBObjFamily::Hand;
    case WB_OBJ_BEELINE:
    case WB_OBJ_ARROW:
    case WB_OBJ_PENCIL:
    case WB_OBJ_MASKPENCIL:
    case WB_OBJ_LINE: return WBObjFamily::Line;
    case WB_OBJ_RECT:
    case WB_OBJ_ROUNDRECT:
    case WB_OBJ_ELLIPSE:
    case WB_OBJ_PLANE: return WBObjFamily::Plane;
    case WB_OBJ_TEXT: return WBObjFamily::Text;
    case WB_OBJ_PICTURE: return WBObjFamily::Picture;
    default: return WBObjFamily::Unknown;
  }
}

uint32_t NextWBObjectId() {
  // Relaxed order is enough: the ids only have to differ, and no other data is published through
  // the counter.
  const uint32_t counter = ObjectCounter().fetch_add(1, std::memory_order_relaxed);
  // With tick 1 and counter 5 this gives 0x10000 + 5 + 0x27100000 = 0x27110005. Larger ticks lose
  // their upper bits in the shift, and the sum wraps.
  return (WBASELIB::WGetTickCount() << 16) + counter + 0x27100000u;
}

// Corners (10,20) and (0,0) give l = 0, r = 10, t = 0, b = 20 and the middles 5 and 10, so the
// list runs (0,0), (5,0), (10,0), (10,10), (10,20), (5,20), (0,20), (0,10). Whichever corners are
// given, handles 0 and 4 are the top-left and bottom-right ones.
std::vector<WBPoint> MakePlaneHandles(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Sorted first, so the halved distance is never negative and an odd one rounds towards the left
  // or top: -3 and 0 give -2.
  const int32_t l = std::min(x1, x2), r = std::max(x1, x2);
  const int32_t t = std::min(y1, y2), b = std::max(y1, y2);
  // In 64 bits: corners far apart must not overflow the middle.
  const auto mx = static_cast<int32_t>(l + (int64_t{r} - l) / 2);
  const auto my = static_cast<int32_t>(t + (int64_t{b} - t) / 2);
  return {{l, t}, {mx, t}, {r, t}, {r, my}, {r, b}, {mx, b}, {l, b}, {l, my}};
}

WBGraphicsObj::WBGraphicsObj() : m_id(NextWBObjectId()) {}

// Base constructors run first, so each one in the chain overwrites the type its base has set. A
// rectangle is a point, a line and a plane in turn before it ends as WB_OBJ_RECT.
WBPointGraphics::WBPointGraphics() : m_point_width(kDefaultWidth), m_point_color(kDefaultColor) {
  m_obj_type = WB_OBJ_POINT;
}
WBLineGraphics::WBLineGraphics() : m_line_style(0) { m_obj_type = WB_OBJ_LINE; }
WBBeeLineGraphics::WBBeeLineGraphics() { m_obj_type = WB_OBJ_BEELINE; }
WBArrowGraphics::WBArrowGraphics() { m_obj_type = WB_OBJ_ARROW; }
WBPencilGraphics::WBPencilGraphics() { m_obj_type = WB_OBJ_PENCIL; }
WBMaskPencilGraphics::WBMaskPencilGraphics() { m_obj_type = WB_OBJ_MASKPENCIL; }
WBPlaneGraphics::WBPlaneGraphics() : m_fill_mode(0), m_brush_color(kDefaultColor), m_brush_style(0) {
  m_obj_type = WB_OBJ_PLANE;
}
void WBPlaneGraphics::SetRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Replaces the whole list, so earlier points never add to the eight.
  m_point = MakePlaneHandles(x1, y1, x2, y2);
}
WBRectGraphics::WBRectGraphics() { m_obj_type = WB_OBJ_RECT; }
WBRoundRectGraphics::WBRoundRectGraphics() { m_obj_type = WB_OBJ_ROUNDRECT; }
WBEllipseGraphics::WBEllipseGraphics() { m_obj_type = WB_OBJ_ELLIPSE; }
WBTextGraphics::WBTextGraphics() : m_text_color(0) {
  m_obj_type = WB_OBJ_TEXT;
  GetDefaultFont(&m_text_font);
}
WBHandGraphics::WBHandGraphics() { m_obj_type = WB_OBJ_HAND; }
WBPictureGraphics::WBPictureGraphics() : m_file_guid{}, m_file_stream_pos(0), m_file_stream_length(0) {
  m_obj_type = WB_OBJ_PICTURE;
}

int32_t GetDefaultLineStyle() { return 0; }
int32_t GetDefaultLineWidth() { return kDefaultWidth; }
void GetDefaultLineColor(uint32_t* out) {
  if (out != nullptr) *out = kDefaultColor;
}
int32_t GetDefaultFillMode() { return 0; }
int32_t GetDefaultFillStyle() { return 0; }
void GetDefaultBrushColor(uint32_t* out) {
  if (out != nullptr) *out = kDefaultColor;
}
void GetDefaultTextColor(uint32_t* out) {
  if (out != nullptr) *out = 0;
}
void GetDefaultFont(WBLogFont* out) {
  if (out == nullptr) return;
  *out = WBLogFont{};
  // In a LOGFONT a negative height is the height of the characters, without the internal leading
  // of the cell.
  out->lfHeight = -24;
  out->lfWeight = 400;
  out->lfPitchAndFamily = 48;
  // The Song typeface's two-character name in UTF-8.
  static const char kSong[] = "\xE5\xAE\x8B\xE4\xBD\x93";
  // Copies seven bytes, the six of the name and its NUL; the rest of the field is already zero.
  std::memcpy(out->lfFaceName, kSong, sizeof(kSong));
}

// The point, line and plane types have classes but are not made here, so a received object of such
// a type is refused along with unknown numbers.
WBGraphicsObj* CreateWBGraphicsObj(uint32_t type) {
  switch (type) {
    case WB_OBJ_BEELINE: return new WBBeeLineGraphics;
    case WB_OBJ_ARROW: return new WBArrowGraphics;
    case WB_OBJ_PENCIL: return new WBPencilGraphics;
    case WB_OBJ_MASKPENCIL: return new WBMaskPencilGraphics;
    case WB_OBJ_RECT: return new WBRectGraphics;
    case WB_OBJ_ROUNDRECT: return new WBRoundRectGraphics;
    case WB_OBJ_ELLIPSE: return new WBEllipseGraphics;
    case WB_OBJ_TEXT: return new WBTextGraphics;
    case WB_OBJ_HAND: return new WBHandGraphics;
    case WB_OBJ_PICTURE: {
      auto* picture = new WBPictureGraphics;
      // The constructor leaves the GUID zero. ReadWBGraphicsObjXml replaces this fresh one when
      // the element carries a readable GUID.
      WBASELIB::CreateGuid(&picture->m_file_guid);
      return picture;
    }
    default: return nullptr;
  }
}

void FreeWBGraphicsObj(WBGraphicsObj* obj) { delete obj; }

// The destination's type picks the branch. The answer is the destination whether or not anything
// was copied, so it does not tell success.
WBGraphicsObj* CopyWBGraphicsObj(WBGraphicsObj* dest, const WBGraphicsObj* src) {
  if (dest == nullptr || src == nullptr) return dest;
  switch (dest->m_obj_type) {
    case WB_OBJ_BASE:
      dest->m_id = src->m_id;
      dest->m_obj_type = src->m_obj_type;
      break;
    // A pointer to a function of the base class does not convert to one of the derived class,
    // hence the lambda around the shared helper. Types whose class the helper names itself pass it
    // directly.
    case WB_OBJ_HAND: CopyAs<WBHandGraphics>(dest, src, [](WBHandGraphics* d, const WBHandGraphics* s) { CopyPointFields(d, s); }); break;
    case WB_OBJ_POINT: CopyAs<WBPointGraphics>(dest, src, CopyPointFields); break;
    case WB_OBJ_BEELINE: CopyAs<WBBeeLineGraphics>(dest, src, [](WBBeeLineGraphics* d, const WBBeeLineGraphics* s) { CopyLineFields(d, s); }); break;
    case WB_OBJ_ARROW: CopyAs<WBArrowGraphics>(dest, src, [](WBArrowGraphics* d, const WBArrowGraphics* s) { CopyLineFields(d, s); }); break;
    case WB_OBJ_PENCIL: CopyAs<WBPencilGraphics>(dest, src, [](WBPencilGraphics* d, const WBPencilGraphics* s) { CopyLineFields(d, s); }); break;
    case WB_OBJ_MASKPENCIL: CopyAs<WBMaskPencilGraphics>(dest, src, [](WBMaskPencilGraphics* d, const WBMaskPencilGraphics* s) { CopyLineFields(d, s); }); break;
    case WB_OBJ_LINE: CopyAs<WBLineGraphics>(dest, src, CopyLineFields); break;
    case WB_OBJ_RECT: CopyAs<WBRectGraphics>(dest, src, [](WBRectGraphics* d, const WBRectGraphics* s) { CopyPlaneFields(d, s); }); break;
    case WB_OBJ_ROUNDRECT: CopyAs<WBRoundRectGraphics>(dest, src, [](WBRoundRectGraphics* d, const WBRoundRectGraphics* s) { CopyPlaneFields(d, s); }); break;
    case WB_OBJ_ELLIPSE: CopyAs<WBEllipseGraphics>(dest, src, [](WBEllipseGraphics* d, const WBEllipseGraphics* s) { CopyPlaneFields(d, s); }); break;
    case WB_OBJ_PLANE: CopyAs<WBPlaneGraphics>(dest, src, CopyPlaneFields); break;
    case WB_OBJ_TEXT:
      CopyAs<WBTextGraphics>(dest, src, [](WBTextGraphics* d, const WBTextGraphics* s) {
        CopyPlaneFields(d, s);
        d->m_text_font = s->m_text_font;
        d->m_text_color = s->m_text_color;
        d->m_text = s->m_text;
      });
      break;
    case WB_OBJ_PICTURE:
      // The copy names the same file and the same stream range as its source; no new GUID is
      // drawn.
      CopyAs<WBPictureGraphics>(dest, src, [](WBPictureGraphics* d, const WBPictureGraphics* s) {
        CopyPlaneFields(d, s);
        d->m_file_guid = s->m_file_guid;
        d->m_file_name = s->m_file_name;
        d->m_file_stream_pos = s->m_file_stream_pos;
        d->m_file_stream_length = s->m_file_stream_length;
      });
      break;
    default: break;
  }
  return dest;
}

// Null and objects without a point list fail the cast and give false.
bool HasValidPointCount(const WBGraphicsObj* obj) {
  const auto* points = dynamic_cast<const WBPointGraphics*>(obj);
  if (points == nullptr) return false;
  const size_t n = points->m_point.size();
  switch (WBObjFamilyOf(obj->m_obj_type)) {
    case WBObjFamily::Line: return n >= 2;
    case WBObjFamily::Plane:
      // The finished shapes must have all eight handles, as code that writes them takes handle 4
      // for the second corner. Only the bare plane type passes with two.
      return obj->m_obj_type == WB_OBJ_PLANE ? n >= 2 : n == 8;
    case WBObjFamily::Text:
    case WBObjFamily::Picture: return n == 8;
    case WBObjFamily::Hand:
    case WBObjFamily::Point: return n >= 1;
    default: return false;
  }
}

}  // namespace multiwhiteboard
