/*
 * Converts one graphics object to an `Obj` element and back, and supplies the GUID, number and
 * picture-name functions that the document code uses too. Both directions branch on the family of
 * the type, and the attribute helpers follow the class chain, with the plane's calling the line's
 * and the line's the point's. Rectangular shapes are written as two corners, from which SetRect
 * rebuilds the eight handles. Reading creates the object from its `Type`, fills it and then tests
 * its point count; a refusal at any step yields null and frees the half-filled object.
 */
#include "multiwhiteboard/WBGraphicsObjXml.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/Utf8Cut.h"
#include "base/guid_text.h"
#include "multiwhiteboard/WBFilePath.h"

namespace multiwhiteboard {

namespace {

// Text as the parser condenses it: no leading or trailing blanks, each run of blanks one
// space. Entities are decoded after the parser condenses, so a malformed one dropped
// between two blanks, or a tab written as a character reference, would otherwise give
// text that reads back different from what was written.
std::string CondensedText(const char* text) {
  std::string out;
  bool blank = false;
  for (const char* c = text; *c != '\0'; ++c) {
    if (std::isspace(static_cast<unsigned char>(*c))) {
      // A blank is only noted here and written before the next visible character, so blanks at
      // either end vanish: "  a \t b " becomes "a b".
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += *c;
  }
  return out;
}

void SetNumber(TiXmlElement* e, const char* name, uint32_t value) {
  e->SetAttribute(name, static_cast<int>(static_cast<int32_t>(value)));
}

void AddPt(TiXmlElement* obj, int id, const WBPoint& p) {
  TiXmlElement pt("Pt");
  pt.SetAttribute("Id", id);
  pt.SetAttribute("X", p.x);
  pt.SetAttribute("Y", p.y);
  obj->InsertEndChild(pt);
}

void WritePointAttrs(TiXmlElement* e, const WBPointGraphics* p) {
  SetNumber(e, "LW", p->m_point_width);
  SetNumber(e, "LC", p->m_point_color);
}

void WriteLineAttrs(TiXmlElement* e, const WBLineGraphics* l) {
  SetNumber(e, "LS", static_cast<uint32_t>(l->m_line_style));
  WritePointAttrs(e, l);
}

void WritePlaneAttrs(TiXmlElement* e, const WBPlaneGraphics* p) {
  WriteLineAttrs(e, p);
  SetNumber(e, "BC", p->m_brush_color);
  SetNumber(e, "BS", static_cast<uint32_t>(p->m_brush_style));
  SetNumber(e, "FM", static_cast<uint32_t>(p->m_fill_mode));
}

// The caller must have checked for eight points, because handle 4 is read without a test.
void WriteCorners(TiXmlElement* e, const WBPointGraphics* p) {
  AddPt(e, 1, p->m_point[0]);
  AddPt(e, 2, p->m_point[4]);
}

// Stops at the first point with a missing or bad number and keeps those before it. The order in
// the document counts; an Id must be a number but is not compared. The result is true even for no
// points, since the count is judged later: a line left with one point fails in HasValidPointCount.
bool ReadPoints(const TiXmlElement* obj, std::vector<WBPoint>* out) {
  for (const TiXmlElement* pt = obj->FirstChildElement("Pt"); pt != nullptr; pt = pt->NextSiblingElement("Pt")) {
    uint32_t id = 0;
    WBPoint p;
    if (!QueryWBU32Attribute(pt, "Id", &id) || !QueryWBI32Attribute(pt, "X", &p.x) || !QueryWBI32Attribute(pt, "Y", &p.y)) break;
    out->push_back(p);
  }
  return true;
}

bool ReadPointAttrs(const TiXmlElement* e, WBPointGraphics* p) {
  uint32_t lw = 0, lc = 0;
  // Both are read before either is stored, so on failure the object keeps its default pen.
  if (!QueryWBU32Attribute(e, "LW", &lw) || !QueryWBU32Attribute(e, "LC", &lc)) return false;
  // The width keeps its low byte: 300 becomes 44.
  p->m_point_width = static_cast<uint8_t>(lw);
  p->m_point_color = lc;
  return true;
}

bool ReadLineAttrs(const TiXmlElement* e, WBLineGraphics* l) {
  return QueryWBI32Attribute(e, "LS", &l->m_line_style) && ReadPointAttrs(e, l);
}

bool ReadPlaneAttrs(const TiXmlElement* e, WBPlaneGraphics* p) {
  return ReadLineAttrs(e, p) && QueryWBU32Attribute(e, "BC", &p->m_brush_color) &&
         QueryWBI32Attribute(e, "BS", &p->m_brush_style) && QueryWBI32Attribute(e, "FM", &p->m_fill_mode);
}

// Plane, text and picture objects travel as two corners and are kept as 8 handles.
bool ReadCorners(const TiXmlElement* e, WBPlaneGraphics* p) {
  // Points after the second are ignored, and the two may be any opposite corners, as SetRect sorts
  // them.
  std::vector<WBPoint> corners;
  ReadPoints(e, &corners);
  if (corners.size() < 2) return false;
  p->SetRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
  return true;
}

void ReadFont(const TiXmlElement* font, WBLogFont* f) {
  if (const char* name = font->Attribute("Name")) {
    // Kept as UTF-8, cut whole characters to leave room for the NUL.
    const size_t n = WBASELIB::Utf8CutLength(name, std::strlen(name), sizeof(f->lfFaceName) - 1);
    // Cleared first, so a short name leaves no tail of the default one and always ends in a NUL.
    std::memset(f->lfFaceName, 0, sizeof(f->lfFaceName));
    std::memcpy(f->lfFaceName, name, n);
  }
  // Each value that is missing or no number leaves the font's default in place. Signed values
  // survive the way through 32 unsigned bits: "-24" comes back as -24.
  uint32_t v = 0;
  if (QueryWBU32Attribute(font, "Width", &v)) f->lfWidth = static_cast<int32_t>(v);
  if (QueryWBU32Attribute(font, "Height", &v)) f->lfHeight = static_cast<int32_t>(v);
  if (QueryWBU32Attribute(font, "Weight", &v)) f->lfWeight = static_cast<int32_t>(v);
  if (QueryWBU32Attribute(font, "Underline", &v)) f->lfUnderline = static_cast<uint8_t>(v);
  if (QueryWBU32Attribute(font, "StrikeOut", &v)) f->lfStrikeOut = static_cast<uint8_t>(v);
  if (QueryWBU32Attribute(font, "CharSet", &v)) f->lfCharSet = static_cast<uint8_t>(v);
  // The fields from here on are not written to the element, so they get fixed values and do not
  // depend on the font the object started with.
  f->lfItalic = 0;
  f->lfEscapement = 0;
  f->lfOrientation = 0;
  f->lfOutPrecision = 0;
  f->lfClipPrecision = 0;
  f->lfQuality = 0;
  f->lfPitchAndFamily = 48;
}

// The casts below rely on the object having been made by CreateWBGraphicsObj for its type. On
// false it may be partly filled and has to be dropped.
bool ReadBody(const TiXmlElement* e, WBGraphicsObj* obj) {
  switch (WBObjFamilyOf(obj->m_obj_type)) {
    case WBObjFamily::Line: {
      auto* l = static_cast<WBLineGraphics*>(obj);
      return ReadLineAttrs(e, l) && ReadPoints(e, &l->m_point);
    }
    case WBObjFamily::Hand: {
      // Accepts both layouts: pen and points, or only the X, Y position.
      auto* h = static_cast<WBHandGraphics*>(obj);
      // A failure is ignored here because the other layout has no pen; the defaults then stay. A
      // hand with neither points nor a position ends up empty and is refused by the point count.
      ReadPointAttrs(e, h);
      ReadPoints(e, &h->m_point);
      WBPoint at;
      if (h->m_point.empty() && QueryWBI32Attribute(e, "X", &at.x) && QueryWBI32Attribute(e, "Y", &at.y)) h->m_point.push_back(at);
      return true;
    }
    case WBObjFamily::Plane: {
      auto* p = static_cast<WBPlaneGraphics*>(obj);
      return ReadPlaneAttrs(e, p) && ReadCorners(e, p);
    }
    case WBObjFamily::Text: {
      auto* t = static_cast<WBTextGraphics*>(obj);
      // A text carries no line or brush attributes, so those keep the constructor's values.
      if (!QueryWBU32Attribute(e, "TC", &t->m_text_color)) return false;
      if (const TiXmlElement* font = e->FirstChildElement("Font")) ReadFont(font, &t->m_text_font);
      const TiXmlElement* text = e->FirstChildElement("Text");
      const char* content = text != nullptr ? text->GetText() : nullptr;
      if (content == nullptr || *content == '\0') return false;
      t->m_text = CondensedText(content);
      // Text made only of blanks condenses to nothing and is refused like a missing one.
      if (t->m_text.empty()) return false;
      return ReadCorners(e, t);
    }
    case WBObjFamily::Picture: {
      auto* p = static_cast<WBPictureGraphics*>(obj);
      const TiXmlElement* stream = e->FirstChildElement("Stream");
      if (stream == nullptr) return false;
      const char* guid = stream->Attribute("Guid");
      const char* name = stream->Attribute("Name");
      if (guid == nullptr || name == nullptr || !QueryWBU32Attribute(stream, "Pos", &p->m_file_stream_pos) ||
          !QueryWBU32Attribute(stream, "Len", &p->m_file_stream_length)) {
        return false;
      }
      GUID parsed{};
      // Parsed into a local, so a malformed text leaves the fresh GUID from creation in place. The
      // name below is derived from whichever GUID results.
      if (ParseWBGuidText(guid, &parsed)) p->m_file_guid = parsed;
      p->m_file_name = WBPictureNameFor(p->m_file_guid, name);
      return ReadCorners(e, p);
    }
    default: return false;
  }
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

// The full form has 38 characters: 32 hex digits, four dashes and two braces. Any other length
// gives an empty string, which the picture writer tests for.
std::string WBGuidText(const GUID& guid) {
  char text[40] = {};
  if (WBASELIB::GuidToString(&guid, text, sizeof(text)) != 38) return {};
  return text;
}

bool ParseWBGuidText(const char* text, GUID* out) {
  // The length is tested first, so the loop can index all 38 characters.
  if (text == nullptr || out == nullptr || std::strlen(text) != 38) return false;
  static const char kPattern[] = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
  wchar_t wide[39] = {};
  for (int i = 0; i < 38; ++i) {
    const bool ok = kPattern[i] == 'x' ? IsHex(text[i]) : text[i] == kPattern[i];
    if (!ok) return false;
    // The pattern has let only ASCII through, so each byte is its own wide character; the zeroed
    // last element ends the string.
    wide[i] = static_cast<unsigned char>(text[i]);
  }
  return WBASELIB::WideStringToGuid(wide, out) == S_OK;
}

// Accepts the signed and the unsigned spelling of 32 bits: "-5" and "4294967291" both give
// 0xFFFFFFFB. "4294967296", "12x" and an empty text are refused, and the output is then not
// written.
bool QueryWBU32Attribute(const TiXmlElement* element, const char* name, uint32_t* out) {
  const char* text = element != nullptr ? element->Attribute(name) : nullptr;
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  // strtoll reports overflow through errno but does not reset it on success, so an old error would
  // be taken for this one.
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > int64_t{UINT32_MAX}) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

bool QueryWBI32Attribute(const TiXmlElement* element, const char* name, int32_t* out) {
  uint32_t v = 0;
  if (!QueryWBU32Attribute(element, name, &v)) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// Keeps a name short enough and otherwise builds one from the GUID. As the GUID travels with the
// picture, reader and writer come to the same replacement.
std::string WBPictureNameFor(const GUID& guid, const std::string& given) {
  const std::string name = WBFileLeafName(given);
  if (name.size() < kWBPictureNameLimit) return name;
  std::string kept = WBGuidText(guid);
  const size_t dot = name.rfind('.');
  // The extension, its dot included, is added only if the whole stays under the limit: ".png"
  // makes the 38 characters of the GUID 42.
  if (dot != std::string::npos && kept.size() + (name.size() - dot) < kWBPictureNameLimit) kept += name.substr(dot);
  return kept;
}

// Null tells the caller to leave the object out: it has no point list, too few points for its
// family, or a type that is not written.
std::unique_ptr<TiXmlElement> WriteWBGraphicsObjXml(const WBGraphicsObj* obj) {
  const auto* points = dynamic_cast<const WBPointGraphics*>(obj);
  if (points == nullptr) return nullptr;
  const size_t n = points->m_point.size();
  auto e = std::make_unique<TiXmlElement>("Obj");
  SetNumber(e.get(), "ID", obj->m_id);
  SetNumber(e.get(), "Type", obj->m_obj_type);
  switch (WBObjFamilyOf(obj->m_obj_type)) {
    case WBObjFamily::Point:
      WritePointAttrs(e.get(), points);
      for (size_t i = 0; i < n; ++i) AddPt(e.get(), static_cast<int>(i + 1), points->m_point[i]);
      return e;
    case WBObjFamily::Line: {
      if (n < 2) return nullptr;
      WriteLineAttrs(e.get(), static_cast<const WBLineGraphics*>(obj));
      for (size_t i = 0; i < n; ++i) AddPt(e.get(), static_cast<int>(i + 1), points->m_point[i]);
      return e;
    }
    case WBObjFamily::Plane:
      if (n != 8) return nullptr;
      WritePlaneAttrs(e.get(), static_cast<const WBPlaneGraphics*>(obj));
      WriteCorners(e.get(), points);
      return e;
    // Only the first point is written, since that is the hand's position.
    case WBObjFamily::Hand:
      // The position for readers of X and Y, the pen and point for readers of points.
      if (n < 1) return nullptr;
      e->SetAttribute("X", points->m_point[0].x);
      e->SetAttribute("Y", points->m_point[0].y);
      WritePointAttrs(e.get(), points);
      AddPt(e.get(), 1, points->m_point[0]);
      return e;
    case WBObjFamily::Text: {
      if (n != 8) return nullptr;
      const auto* t = static_cast<const WBTextGraphics*>(obj);
      SetNumber(e.get(), "TC", t->m_text_color);
      TiXmlElement font("Font");
      const WBLogFont& f = t->m_text_font;
      // strnlen stops at the end of the array, so a face name filling all 32 bytes without a NUL
      // is still read within bounds.
      font.SetAttribute("Name", std::string(f.lfFaceName, strnlen(f.lfFaceName, sizeof(f.lfFaceName))));
      font.SetAttribute("Width", f.lfWidth);
      font.SetAttribute("Height", f.lfHeight);
      font.SetAttribute("Weight", f.lfWeight);
      font.SetAttribute("Underline", f.lfUnderline);
      font.SetAttribute("StrikeOut", f.lfStrikeOut);
      font.SetAttribute("CharSet", f.lfCharSet);
      e->InsertEndChild(font);
      TiXmlElement text("Text");
      if (!t->m_text.empty()) text.InsertEndChild(TiXmlText(t->m_text));
      e->InsertEndChild(text);
      WriteCorners(e.get(), points);
      return e;
    }
    case WBObjFamily::Picture: {
      if (n != 8) return nullptr;
      const auto* p = static_cast<const WBPictureGraphics*>(obj);
      const std::string guid = WBGuidText(p->m_file_guid);
      // Without its GUID text the picture could not name its file.
      if (guid.empty()) return nullptr;
      TiXmlElement stream("Stream");
      stream.SetAttribute("Guid", guid);
      stream.SetAttribute("Name", WBPictureNameFor(p->m_file_guid, p->m_file_name));
      SetNumber(&stream, "Pos", p->m_file_stream_pos);
      SetNumber(&stream, "Len", p->m_file_stream_length);
      e->InsertEndChild(stream);
      WriteCorners(e.get(), points);
      return e;
    }
    default: return nullptr;
  }
}

std::unique_ptr<WBGraphicsObj> ReadWBGraphicsObjXml(const TiXmlElement* element) {
  uint32_t type = 0, id = 0;
  if (element == nullptr || !QueryWBU32Attribute(element, "Type", &type)) return nullptr;
  std::unique_ptr<WBGraphicsObj> obj(CreateWBGraphicsObj(type));
  // The constructor has already drawn an id; the one from the document replaces it, so the object
  // keeps its identity between clients.
  if (obj == nullptr || !QueryWBU32Attribute(element, "ID", &id)) return nullptr;
  obj->m_id = id;
  obj->m_obj_type = type;
  // The body is read first, because the count test looks at the points it has filled in.
  if (!ReadBody(element, obj.get()) || !HasValidPointCount(obj.get())) return nullptr;
  return obj;
}

}  // namespace multiwhiteboard
