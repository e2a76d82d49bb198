#pragma once
// The graphics objects of a whiteboard page: lines, arrows, strokes, rectangles,
// ellipses, text boxes and pictures, with their default attributes and the free
// functions the user interface and the graphics helper call.
//
// Objects carry no lock: one thread uses an object at a time. Constructors may run on
// any thread; the id counter is atomic.
#include <cstdint>
#include <string>
#include <vector>

#include "base/wtypes.h"

namespace multiwhiteboard {

struct WBPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const WBPoint&) const = default;
};

// The Win32 LOGFONTA members in their order; the face name is UTF-8, NUL-terminated.
struct WBLogFont {
  int32_t lfHeight = 0;
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = 0;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 0;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  char lfFaceName[32] = {};
};
static_assert(sizeof(WBLogFont) == 60);

enum WBObjType : uint32_t {
  WB_OBJ_BASE = 0,
  WB_OBJ_BEELINE = 1,
  WB_OBJ_ARROW = 2,
  WB_OBJ_PENCIL = 3,
  WB_OBJ_MASKPENCIL = 4,
  WB_OBJ_RECT = 5,
  WB_OBJ_ROUNDRECT = 6,
  WB_OBJ_ELLIPSE = 7,
  WB_OBJ_TEXT = 8,
  WB_OBJ_HAND = 9,
  WB_OBJ_PICTURE = 10,
  WB_OBJ_POINT = 11,
  WB_OBJ_LINE = 12,
  WB_OBJ_PLANE = 13,
};

// Which family a type belongs to, for the copy rules, the XML layouts and point counts.
enum class WBObjFamily { Base, Point, Hand, Line, Plane, Text, Picture, Unknown };
WBObjFamily WBObjFamilyOf(uint32_t type);

// The next fresh object id: (tick << 16) + counter + 0x27100000 in u32 arithmetic. The
// counter starts at a random value per process, so that two clients do not draw the
// same ids.
uint32_t NextWBObjectId();

class WBGraphicsObj {
 public:
  WBGraphicsObj();
  virtual ~WBGraphicsObj() = default;
  uint32_t m_id;
  uint32_t m_obj_type = WB_OBJ_BASE;

 protected:
  WBGraphicsObj(const WBGraphicsObj&) = default;
  WBGraphicsObj& operator=(const WBGraphicsObj&) = default;
};

class WBPointGraphics : public WBGraphicsObj {
 public:
  WBPointGraphics();
  std::vector<WBPoint> m_point;
  uint8_t m_point_width;
  uint32_t m_point_color;
};

class WBLineGraphics : public WBPointGraphics {
 public:
  WBLineGraphics();
  int32_t m_line_style;
};

class WBBeeLineGraphics : public WBLineGraphics {
 public:
  WBBeeLineGraphics();
};
class WBArrowGraphics : public WBLineGraphics {
 public:
  WBArrowGraphics();
};
class WBPencilGraphics : public WBLineGraphics {
 public:
  WBPencilGraphics();
};
class WBMaskPencilGraphics : public WBLineGraphics {
 public:
  WBMaskPencilGraphics();
};

// Keeps exactly 8 points: the handles of its normalised rectangle, clockwise from the
// top-left (handle 0) with the bottom-right at handle 4.
class WBPlaneGraphics : public WBLineGraphics {
 public:
  WBPlaneGraphics();
  // Normalises the two corners and regenerates all 8 handles.
  void SetRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  int32_t m_fill_mode;
  uint32_t m_brush_color;
  int32_t m_brush_style;
};

class WBRectGraphics : public WBPlaneGraphics {
 public:
  WBRectGraphics();
};
class WBRoundRectGraphics : public WBPlaneGraphics {
 public:
  WBRoundRectGraphics();
};
class WBEllipseGraphics : public WBPlaneGraphics {
 public:
  WBEllipseGraphics();
};

class WBTextGraphics : public WBPlaneGraphics {
 public:
  WBTextGraphics();
  std::string m_text;  // UTF-8
  uint32_t m_text_color;
  WBLogFont m_text_font;
};

// Its position is its first point.
class WBHandGraphics : public WBPointGraphics {
 public:
  WBHandGraphics();
};

class WBPictureGraphics : public WBPlaneGraphics {
 public:
  WBPictureGraphics();
  GUID m_file_guid;
  std::string m_file_name;
  uint32_t m_file_stream_pos;
  uint32_t m_file_stream_length;
};

int32_t GetDefaultLineStyle();
int32_t GetDefaultLineWidth();
void GetDefaultLineColor(uint32_t* out);
int32_t GetDefaultFillMode();
int32_t GetDefaultFillStyle();
void GetDefaultBrushColor(uint32_t* out);
void GetDefaultTextColor(uint32_t* out);
void GetDefaultFont(WBLogFont* out);

// Types 1 to 10; null for any other. A picture also gets a fresh GUID.
WBGraphicsObj* CreateWBGraphicsObj(uint32_t type);
void FreeWBGraphicsObj(WBGraphicsObj* obj);
// Copies the fields of the destination's type; nothing when the source is of another
// class. Answers the destination.
WBGraphicsObj* CopyWBGraphicsObj(WBGraphicsObj* dest, const WBGraphicsObj* src);

// The point-count test every object read from a peer must pass.
bool HasValidPointCount(const WBGraphicsObj* obj);

// The 8 handles of the rectangle given by two corners.
std::vector<WBPoint> MakePlaneHandles(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

}  // namespace multiwhiteboard
