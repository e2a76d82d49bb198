#include "ui/whiteboard/bridge/WBGraphicsConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "ui/bridges/conversions/GuidText.h"
#include "ui/whiteboard/bridge/WBFaceName.h"
#include "ui/whiteboard/objects/WBColorCoding.h"

namespace {

constexpr uint8_t kChineseCharset = 134;
constexpr int64_t kLargestTextPoints = 4096;

// Toward zero, held inside the 32-bit range (NaN gives 0).
int32_t TruncToInt32(double value) {
  if (!(value == value)) return 0;
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::clamp(value, kMin, kMax));  // the cast truncates
}

std::shared_ptr<NSMutableString> MutableText(std::string_view bytes) {
  auto text = WBTextFromCore(bytes);
  if (!text) return nullptr;
  auto mutableText = NSMutableString::make();
  mutableText->setString(*text);
  return mutableText;
}

std::shared_ptr<NSString> GuidText(const GUID& guid) {
  auto text = NSMutableString::make();
  GuidToNSString(guid, text.get());
  return text;
}

// A new interface object of the class a list gives the type; null outside 1..13.
std::shared_ptr<WBGraphicsObj> ListObjectOfType(uint32_t type) {
  switch (type) {
    case mwb::WB_OBJ_BEELINE: return std::make_shared<WBBeeLineGraphics>();
    case mwb::WB_OBJ_ARROW: return std::make_shared<WBArrowGraphics>();
    case mwb::WB_OBJ_PENCIL: return std::make_shared<WBPencilGraphics>();
    case mwb::WB_OBJ_MASKPENCIL: return std::make_shared<WBMaskPencilGraphics>();
    case mwb::WB_OBJ_RECT: return std::make_shared<WBRectGraphics>();
    case mwb::WB_OBJ_ROUNDRECT: return std::make_shared<WBRoundRectGraphics>();
    case mwb::WB_OBJ_ELLIPSE: return std::make_shared<WBEllipseGraphics>();
    case mwb::WB_OBJ_TEXT: return std::make_shared<WBTextGraphics>();
    case mwb::WB_OBJ_HAND: return std::make_shared<WBHandGraphics>();
    case mwb::WB_OBJ_PICTURE: return std::make_shared<WBPictureGraphics>();
    case mwb::WB_OBJ_POINT: return std::make_shared<WBPointGraphics>();
    case mwb::WB_OBJ_LINE: return std::make_shared<WBLineGraphics>();
    case mwb::WB_OBJ_PLANE: return std::make_shared<WBPlaneGraphics>();
    default: return nullptr;
  }
}

}  // namespace

NSPoint PointToNSValue(const mwb::WBPoint& point) { return NSPoint{double(point.x), double(point.y)}; }

mwb::WBPoint NSValueToPoint(const NSPoint& point) { return mwb::WBPoint{TruncToInt32(point.x), TruncToInt32(point.y)}; }

bool PointListToNSArray(const std::vector<mwb::WBPoint>& points, std::vector<NSPoint>* array) {
  if (!array) return false;
  array->resize(points.size());
  NSPoint* out = array->data();
  for (const mwb::WBPoint& p : points) *out++ = NSPoint{double(p.x), double(p.y)};
  return true;
}

bool NSArrayToPointList(const std::vector<NSPoint>* array, std::vector<mwb::WBPoint>& points) {
  if (!array) return false;
  const size_t first = points.size();
  points.resize(first + array->size());
  mwb::WBPoint* out = points.data() + first;
  for (const NSPoint& p : *array) *out++ = NSValueToPoint(p);
  return true;
}

void SizeToNSString(const mwb::WBSize& size, NSMutableString* text) {
  if (!text) return;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "{%g, %g}", double(size.cx), double(size.cy));
  text->setString(buffer);
}

NSColorRef ColorRefToNSColor(uint32_t colour) { return WBColorFromCore(colour); }

uint32_t NSColorToColorRef(const NSColor* colour) {
  if (!colour) return 0;
  const NSColorSpaceRef& space = colour->colorSpace();
  if (space && space->colorSpaceModel() == NSColorSpaceModel::kRGB) return WBColorToCore(*colour);
  auto rgb = colour->colorUsingColorSpace(NSColorSpace::genericRGBColorSpace());
  return rgb ? WBColorToCore(*rgb) : 0;
}

int64_t ObjTypeToUI(uint32_t type) { return type >= 1 && type <= 13 ? type : 0; }

void ObjTypeToCore(int64_t type, uint32_t& target) {
  if (static_cast<uint64_t>(type) <= 13) target = static_cast<uint32_t>(type);
}

int64_t FillModeToUI(uint32_t mode) { return mode == 1 || mode == 2 ? mode : 0; }

int64_t BrushStyleToUI(uint32_t style) { return style >= 1 && style <= 6 ? style : 0; }

void BrushStyleToCore(int64_t style, int32_t& target) {
  if (static_cast<uint64_t>(style) <= 6) target = static_cast<int32_t>(style);
}

int64_t LineStyleToUI(uint32_t style) { return style >= 1 && style <= 4 ? style : 0; }

void GraphicsObjToUI(const mwb::WBGraphicsObj& record, WBGraphicsObj& object) {
  object.m_id = record.m_id;
  object.m_obj_type = ObjTypeToUI(record.m_obj_type);
}

void PointGraphicsToUI(const mwb::WBPointGraphics& record, WBPointGraphics& object) {
  GraphicsObjToUI(record, object);
  // Sized in place: an array of the same length is overwritten, not cleared and refilled.
  PointListToNSArray(record.m_point, &object.m_point);
  object.m_point_width = static_cast<uint8_t>(record.m_point_width & 0xFF);
  object.m_point_color = ColorRefToNSColor(record.m_point_color);
}

void LineGraphicsToUI(const mwb::WBLineGraphics& record, WBLineGraphics& object) {
  PointGraphicsToUI(record, object);
  object.m_line_style = LineStyleToUI(static_cast<uint32_t>(record.m_line_style));
}

void PlaneGraphicsToUI(const mwb::WBPlaneGraphics& record, WBPlaneGraphics& object) {
  LineGraphicsToUI(record, object);
  object.m_fill_mode = FillModeToUI(static_cast<uint32_t>(record.m_fill_mode));
  object.m_brush_color = ColorRefToNSColor(record.m_brush_color);
  object.m_brush_style = BrushStyleToUI(static_cast<uint32_t>(record.m_brush_style));
}

void TextGraphicsToUI(const mwb::WBTextGraphics& record, WBTextGraphics& object) {
  PlaneGraphicsToUI(record, object);
  object.m_text = WBTextFromCore(std::string_view(record.m_text));
  object.m_text_color = ColorRefToNSColor(record.m_text_color);
  // A peer's height is any 32-bit value; a text larger than any page is drawn at the
  // largest size a page takes.
  const int64_t points = int64_t(record.m_text_font.lfHeight) * 72 / 96;
  object.m_fontSize = static_cast<double>(std::min<int64_t>(std::llabs(points), kLargestTextPoints));
  const auto face =
      WBFaceNameFromCore(WBFieldBytes(record.m_text_font.lfFaceName, sizeof record.m_text_font.lfFaceName));
  if (!face) return;
  const std::string name = face->utf8();
  if (!name.empty() && NSFont::hasFamilyNamed(name)) object.m_text_font = NSFont::fontWithName(name, object.m_fontSize);
}

void PictureGraphicsToUI(const mwb::WBPictureGraphics& record, WBPictureGraphics& object) {
  PlaneGraphicsToUI(record, object);
  object.m_file_guid = GuidText(record.m_file_guid);
  if (auto name = WBTextFromCore(std::string_view(record.m_file_name))) object.m_file_name = name;
  object.m_file_stream_pos = record.m_file_stream_pos;
  object.m_file_stream_length = record.m_file_stream_length;
}

void PointGraphicsToCore(const WBPointGraphics& object, mwb::WBPointGraphics& record) {
  record.m_obj_type = static_cast<uint64_t>(object.m_obj_type) <= 13 ? static_cast<uint32_t>(object.m_obj_type) : 0;
  record.m_point.resize(object.m_point.size());
  std::transform(object.m_point.begin(), object.m_point.end(), record.m_point.begin(), NSValueToPoint);
  record.m_point_width = object.m_point_width;
  record.m_point_color = NSColorToColorRef(object.m_point_color.get());
}

void LineGraphicsToCore(const WBLineGraphics& object, mwb::WBLineGraphics& record) {
  PointGraphicsToCore(object, record);
  if (static_cast<uint64_t>(object.m_line_style) <= 4) record.m_line_style = static_cast<int32_t>(object.m_line_style);
}

void PlaneGraphicsToCore(const WBPlaneGraphics& object, mwb::WBPlaneGraphics& record) {
  LineGraphicsToCore(object, record);
  if (static_cast<uint64_t>(object.m_fill_mode) <= 2) record.m_fill_mode = static_cast<int32_t>(object.m_fill_mode);
  record.m_brush_color = NSColorToColorRef(object.m_brush_color.get());
  BrushStyleToCore(object.m_brush_style, record.m_brush_style);
}

void TextGraphicsToCore(const WBTextGraphics& object, mwb::WBTextGraphics& record) {
  PlaneGraphicsToCore(object, record);
  record.m_text = object.m_text ? object.m_text->utf8() : std::string();
  record.m_text_color = NSColorToColorRef(object.m_text_color.get());
  mwb::GetDefaultFont(&record.m_text_font);
  mwb::WBLogFont& font = record.m_text_font;
  // 96 dots to 72 points: the size the engine's pixels show at.
  font.lfHeight = object.m_text_font ? TruncToInt32(object.m_text_font->pointSize() * 96 / -72)
                                     : TruncToInt32(-object.m_fontSize * 96 / 72);
  font.lfCharSet = kChineseCharset;
  if (object.m_text_font)
    WBFaceNameToCore(object.m_text_font->fontName(), font.lfFaceName, sizeof font.lfFaceName);
}

void PictureGraphicsToCore(const WBPictureGraphics& object, mwb::WBPictureGraphics& record) {
  PlaneGraphicsToCore(object, record);
  GUID guid{};
  if (object.m_file_guid && NSStringToGuid(object.m_file_guid.get(), guid)) record.m_file_guid = guid;
  record.m_file_name = object.m_file_name ? object.m_file_name->utf8() : std::string();
  record.m_file_stream_pos = object.m_file_stream_pos;
  record.m_file_stream_length = object.m_file_stream_length;
}

bool FillGraphicsObjToUI(const mwb::WBGraphicsObj& record, WBGraphicsObj& object) {
  switch (mwb::WBObjFamilyOf(record.m_obj_type)) {
    case mwb::WBObjFamily::Point:
    case mwb::WBObjFamily::Hand: {
      auto* r = dynamic_cast<const mwb::WBPointGraphics*>(&record);
      auto* o = dynamic_cast<WBPointGraphics*>(&object);
      if (!r || !o) return false;
      PointGraphicsToUI(*r, *o);
      return true;
    }
    case mwb::WBObjFamily::Line: {
      auto* r = dynamic_cast<const mwb::WBLineGraphics*>(&record);
      auto* o = dynamic_cast<WBLineGraphics*>(&object);
      if (!r || !o) return false;
      LineGraphicsToUI(*r, *o);
      return true;
    }
    case mwb::WBObjFamily::Plane: {
      auto* r = dynamic_cast<const mwb::WBPlaneGraphics*>(&record);
      auto* o = dynamic_cast<WBPlaneGraphics*>(&object);
      if (!r || !o) return false;
      PlaneGraphicsToUI(*r, *o);
      return true;
    }
    case mwb::WBObjFamily::Text: {
      auto* r = dynamic_cast<const mwb::WBTextGraphics*>(&record);
      auto* o = dynamic_cast<WBTextGraphics*>(&object);
      if (!r || !o) return false;
      TextGraphicsToUI(*r, *o);
      return true;
    }
    case mwb::WBObjFamily::Picture: {
      auto* r = dynamic_cast<const mwb::WBPictureGraphics*>(&record);
      auto* o = dynamic_cast<WBPictureGraphics*>(&object);
      if (!r || !o) return false;
      PictureGraphicsToUI(*r, *o);
      return true;
    }
    default: return false;
  }
}

void GraphicsListToUI(const std::vector<std::unique_ptr<mwb::WBGraphicsObj>>& list,
                      std::vector<std::shared_ptr<WBGraphicsObj>>& array) {
  for (const auto& record : list) {
    if (!record) continue;
    auto object = ListObjectOfType(record->m_obj_type);
    if (object && FillGraphicsObjToUI(*record, *object)) array.push_back(std::move(object));
  }
}

bool PageListToUI(const std::vector<std::unique_ptr<mwb::WB_PAGE>>& pages,
                  std::vector<std::shared_ptr<WBPageData>>* array) {
  if (!array) return false;
  array->clear();
  array->reserve(pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    auto data = std::make_shared<WBPageData>();
    if (pages[i])
      PageToUI(*pages[i], *data);
    else
      data->m_page_index = static_cast<int32_t>(i + 1);
    array->push_back(std::move(data));
  }
  return true;
}

void PageToUI(const mwb::WB_PAGE& page, WBPageData& data) {
  data.m_page_index = page.m_page_index;
  data.m_page_size = NSSize{double(page.m_page_size.cx), double(page.m_page_size.cy)};
  data.m_is_save_bgstream = page.m_is_save_bgstream != 0;
  if (page.m_bg && data.m_bg) PictureGraphicsToUI(*page.m_bg, *data.m_bg);
  data.m_graphicsobj_list.clear();
  GraphicsListToUI(page.m_graphicsobj_list, data.m_graphicsobj_list);
}

bool ConvertInfoToUI(const FileConvertInfo& info, FileConvertInfoObj* object) {
  if (!object) return false;
  object->guid = NSMutableString::make();
  GuidToNSString(info.guid, object->guid.get());
  object->state = info.dwConvertStatus;
  object->remainTime = info.dwRemainTime;
  object->fileSize = info.dwFileSize;
  object->subFileCount = info.dwSubFileCount;
  object->width = info.dwFileWidth;
  object->height = info.dwFileHeight;
  object->checkCode = info.dwCheckCode;
  object->queueFiles = info.dwQueueFiles;
  object->fileServerAppid = info.dwServerAppID;
  object->fileExtension = MutableText(WBFieldBytes(info.szFileExName, sizeof info.szFileExName));
  object->fileUrl = MutableText(WBFieldBytes(info.szFileUrl, sizeof info.szFileUrl));
  object->serverAddr = MutableText(WBFieldBytes(info.szServerAddrLink, sizeof info.szServerAddrLink));
  return true;
}

void BoardDataToUI(const mwb::WB_DATA& record, WBData& data) {
  WBStatusData& status = *data.m_status;
  status.m_page = record.m_page;
  status.m_userId = static_cast<int32_t>(record.m_userId);
  status.m_rightsIndex = record.m_rightsIndex;
  status.m_zoom = record.m_zoom;
  status.m_rotationangle = record.m_rotationangle;
  status.m_bkcolor_index = record.m_bkcolor_index;
  status.m_bkcolor = static_cast<int64_t>(record.m_bkcolor);
  status.m_indicator_point = PointToNSValue(record.m_indicator_point);
  status.m_lefttop_position = PointToNSValue(record.m_lefttop_position);
  if (auto name = WBTextFromCore(std::string_view(record.m_name))) status.m_name = name->utf8();
  WBDocData& doc = *data.m_document;
  doc.m_page_count = record.m_page_count;
  doc.m_page_size = NSSize{double(record.m_page_size.cx), double(record.m_page_size.cy)};
  doc.m_doc_type = record.m_doc_type;
  doc.m_is_save_stream_in_page = record.m_is_save_stream_in_page != 0;
  doc.m_file_guid = GuidText(record.m_file_guid)->utf8();
  doc.m_file_path = record.m_file_path;
  doc.m_file_name = record.m_file_name;
  doc.m_filext_name = record.m_filext_name;
  PageListToUI(record.m_page_vector, &doc.m_page_vector);
}
