/*
 * Moves values between TinyXML elements and the client's strings and GUIDs. Text is UTF-8 inside
 * the XML and is converted on the way in or out, with a fixed size limit on reading and a buffer
 * sized to the text on writing. GUIDs are formatted with fixed-width fields and read back by a
 * strict parser that depends on those same positions.
 */
#include "windows/client/base/WinXmlCommand.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "base/WXmlParser.h"
#include "windows/client/base/WinText.h"

namespace {

constexpr uint32_t kXmlTextLimit = 1024;

// An empty text converts without error but still gives false, because callers are told whether the
// result is non-empty. The longest text that passes is 1022 bytes in the ANSI code page, as the
// converter wants its result with the terminator to be smaller than the buffer.
bool Utf8ToAnsiText(const char* text, std::string* out) {
  out->clear();
  if (text == nullptr) return false;
  char buffer[kXmlTextLimit];
  if (WBASELIB::win::Utf8ToAnsi(text, buffer, kXmlTextLimit) == 0) return false;
  *out = buffer;
  return !out->empty();
}

constexpr size_t kGuidTextChars = 38;

int GuidHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `digits` hex digits at text[pos]; false on anything else (no sign, space or "0x").
bool GuidHexField(const char* text, size_t pos, int digits, uint32_t* value) {
  uint32_t v = 0;
  for (int i = 0; i < digits; ++i) {
    const int digit = GuidHexDigit(text[pos + size_t(i)]);
    if (digit < 0) return false;
    // Each digit moves the earlier ones up four bits: "1A2F" goes 0x1, 0x1A, 0x1A2, 0x1A2F. Eight
    // digits fill the 32 bits exactly, so no caller may ask for more.
    v = (v << 4) | uint32_t(digit);
  }
  *value = v;
  return true;
}

bool ParseBracedGuid(const char* t, GUID* out) {
  // The length is tested first, which keeps every fixed index here and below inside the text.
  if (std::strlen(t) != kGuidTextChars || t[0] != '{' || t[9] != '-' || t[14] != '-' || t[19] != '-' ||
      t[24] != '-' || t[37] != '}')
    return false;
  // Fields gather in a local copy, so a bad digit near the end leaves the caller's GUID as it was.
  GUID g{};
  uint32_t v = 0;
  if (!GuidHexField(t, 1, 8, &v)) return false;
  g.Data1 = v;
  if (!GuidHexField(t, 10, 4, &v)) return false;
  g.Data2 = uint16_t(v);
  if (!GuidHexField(t, 15, 4, &v)) return false;
  g.Data3 = uint16_t(v);
  // Text positions of the eight Data4 bytes: 20 and 22 form the fourth group, the dash at 24 is
  // stepped over, and 25 to 35 form the last group, which ends just before the brace at 37.
  static constexpr size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (size_t i = 0; i < 8; ++i) {
    if (!GuidHexField(t, kBytePos[i], 2, &v)) return false;
    g.Data4[i] = uint8_t(v);
  }
  *out = g;
  return true;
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
  // Four bytes a character and a terminator make at most 4n + 1; the extra byte satisfies the
  // converter's demand for a buffer larger than its result.
  std::vector<char> utf8(std::wcslen(text) * 4 + 2);
  if (WBASELIB::win::WideToUtf8(text, utf8.data(), uint32_t(utf8.size())) == 0) return false;
  child->SetAttribute("val", utf8.data());
  return true;
}

namespace WBASELIB::win {

int WXmlParser_AddGuidValue(TiXmlElement* element, const char* name, const GUID* guid) {
  if (element == nullptr || name == nullptr || guid == nullptr) return 0;
  char text[kGuidTextChars + 1];
  const uint8_t* b = guid->Data4;
  // The zero-padded widths add up to exactly 38 characters, which with the terminator fill the
  // buffer. A Data1 of 0x1F is written as "0000001F", so the dashes stay where the parser looks
  // for them.
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(guid->Data1),
                unsigned(guid->Data2), unsigned(guid->Data3), b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
  TiXmlElement child(name);
  child.SetAttribute("val", text);
  // TinyXML appends a clone, so the local child may go out of scope. Adding the same name twice
  // leaves two children, of which the getter reads the first.
  element->InsertEndChild(child);
  return 1;
}

bool WXmlParser_GetGuidValue(TiXmlElement* element, const char* name, GUID* out) {
  if (element == nullptr || name == nullptr || out == nullptr) return false;
  const TiXmlElement* child = element->FirstChildElement(name);
  const char* text = child != nullptr ? child->Attribute("val") : nullptr;
  return text != nullptr && ParseBracedGuid(text, out);
}

}  // namespace WBASELIB::win
