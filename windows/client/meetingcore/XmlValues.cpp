#include "windows/client/meetingcore/XmlValues.h"

#include "base/Utf16Text.h"
#include "base/WXmlParser.h"

namespace meetingcore {

int32_t XmlInt(TiXmlElement* parent, const char* name, int32_t fallback) {
  int32_t value = fallback;
  return XmlIntIf(parent, name, &value) ? value : fallback;
}

bool XmlIntIf(TiXmlElement* parent, const char* name, int32_t* out) {
  int value = 0;
  if (!WXmlParser_GetIntValue(parent, name, &value)) return false;
  *out = value;
  return true;
}

std::wstring XmlWide(TiXmlElement* parent, const char* name) {
  std::wstring text;
  WXmlParser_GetStringValueW(parent, name, &text);
  return text;
}

void XmlAddU32(TiXmlElement* parent, const char* name, uint32_t value) {
  WXmlParser_AddIntValue(parent, name, int32_t(value));
}

void XmlAddWide(TiXmlElement* parent, const char* name, const std::wstring& text) {
  std::string utf8;
  WBASELIB::WideToUtf8String(text, &utf8);
  WXmlParser_AddStringValue(parent, name, utf8.c_str());
}

}  // namespace meetingcore
