#include "windows/client/base/WinXmlCommand.h"

#include <cwchar>
#include <vector>

#include "base/WXmlParser.h"
#include "windows/client/base/WinText.h"

namespace {

constexpr uint32_t kXmlTextLimit = 1024;

bool Utf8ToAnsiText(const char* text, std::string* out) {
  out->clear();
  if (text == nullptr) return false;
  char buffer[kXmlTextLimit];
  if (WBASELIB::win::Utf8ToAnsi(text, buffer, kXmlTextLimit) == 0) return false;
  *out = buffer;
  return !out->empty();
}

}  // namespace

bool WXmlParser_GetStringValueA(TiXmlElement* element, const char* name, std::string* out) {
  if (out == nullptr) return false;
  out->clear();
  if (element == nullptr || name == nullptr) return false;
  return Utf8ToAnsiText(WXmlParser_GetStringValue(element, name, nullptr, 0), out);
}

bool WXmlParser_GetAttributeW(TiXmlElement* element, const char* name, std::wstring* out) {
  if (out == nullptr) return false;
  out->clear();
  if (element == nullptr || name == nullptr) return false;
  const char* text = element->Attribute(name);
  if (text == nullptr) return false;
  std::vector<wchar_t> buffer(kXmlTextLimit);
  if (WBASELIB::win::Utf8ToWide(text, buffer.data(), kXmlTextLimit) == 0) return false;
  *out = buffer.data();
  return !out->empty();
}

bool GetCmdVersion(TiXmlElement* element, std::string* out) {
  if (out == nullptr) return false;
  out->clear();
  if (element == nullptr) return false;
  return Utf8ToAnsiText(element->Attribute("ver"), out);
}

bool WXmlParser_SetWStringValue(TiXmlElement* element, const char* name, const wchar_t* text) {
  if (element == nullptr || name == nullptr || text == nullptr) return false;
  TiXmlElement* child = element->FirstChildElement(name);
  if (child == nullptr) return false;
  std::vector<char> utf8(std::wcslen(text) * 4 + 2);
  if (WBASELIB::win::WideToUtf8(text, utf8.data(), uint32_t(utf8.size())) == 0) return false;
  child->SetAttribute("val", utf8.data());
  return true;
}
