#pragma once
// Field readers the room and participant commands share: byte and 32-bit values, and
// whether a field is present (its element with "val").
#include <tinyxml.h>

#include <cstdint>
#include <string>

#include "windows/client/meetingcore/XmlValues.h"

namespace meetingcore {

inline uint8_t FieldByte(TiXmlElement* parent, const char* name, uint8_t fallback) {
  return uint8_t(XmlInt(parent, name, fallback));
}

inline bool FieldPresent(TiXmlElement* parent, const char* name) {
  int32_t unused = 0;
  return XmlIntIf(parent, name, &unused);
}

inline bool FieldByteIf(TiXmlElement* parent, const char* name, uint8_t* out) {
  int32_t value = 0;
  if (!XmlIntIf(parent, name, &value)) return false;
  *out = uint8_t(value);
  return true;
}

inline bool FieldU32If(TiXmlElement* parent, const char* name, uint32_t* out) {
  int32_t value = 0;
  if (!XmlIntIf(parent, name, &value)) return false;
  *out = uint32_t(value);
  return true;
}

// The child's text, true only when the child and its "val" exist.
inline bool FieldWideIf(TiXmlElement* parent, const char* name, std::wstring* out) {
  TiXmlElement* child = parent->FirstChildElement(name);
  if (!child || !child->Attribute("val")) return false;
  *out = XmlWide(parent, name);
  return true;
}

}  // namespace meetingcore
