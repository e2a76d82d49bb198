/*
 * Thin helpers over the XML parser that settle what a missing value, an out-of-range number or an
 * unsigned value turns into.
 */
#include "windows/client/meetingcore/XmlValues.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "base/Utf16Text.h"
#include "base/WXmlParser.h"

namespace meetingcore {

int32_t XmlInt(TiXmlElement* parent, const char* name, int32_t fallback) {
  int32_t value = fallback;
  return XmlIntIf(parent, name, &value) ? value : fallback;
}

// Reads into a local first, so *out keeps its old value when the child cannot be read.
bool XmlIntIf(TiXmlElement* parent, const char* name, int32_t* out) {
  int value = 0;
  if (!WXmlParser_GetIntValue(parent, name, &value)) return false;
  *out = value;
  return true;
}

bool XmlOwnIntIf(TiXmlElement* element, const char* attribute, int32_t* out) {
  const char* text = element ? element->Attribute(attribute) : nullptr;
  if (!text) return false;
  // Text without leading digits reads as 0 and still counts as present. Parsing in 64 bits leaves
  // room to clamp: "3000000000" becomes 2147483647.
  const long long value = std::strtoll(text, nullptr, 10);
  *out = int32_t(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
  return true;
}

std::wstring XmlWide(TiXmlElement* parent, const char* name) {
  std::wstring text;
  WXmlParser_GetStringValueW(parent, name, &text);
  return text;
}

void XmlAddU32(TiXmlElement* parent, const char* name, uint32_t value) {
  // Values above 2147483647 come out negative: 4294967295 is written as -1, and casting the value
  // read back to uint32_t restores it.
  WXmlParser_AddIntValue(parent, name, int32_t(value));
}

void XmlAddWide(TiXmlElement* parent, const char* name, const std::wstring& text) {
  std::string utf8;
  WBASELIB::WideToUtf8String(text, &utf8);
  WXmlParser_AddStringValue(parent, name, utf8.c_str());
}

}  // namespace meetingcore
