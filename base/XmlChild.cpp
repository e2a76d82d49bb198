/*
 * Reads and writes settings kept as text inside named child elements. The getters all go through
 * XmlGetChildText and the number setters through the text setters, where setting falls back to
 * adding when the child is missing. Answered pointers belong to the tree and last until that text
 * is changed or removed.
 */
#include "base/XmlChild.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace WBASELIB {

const char* XmlGetChildText(TiXmlNode* element, const char* name) {
  if (!element || !name) return nullptr;
  TiXmlElement* child = element->FirstChildElement(name);
  if (!child) return nullptr;
  // The first child counts whatever its kind: for <a><b/></a> the answer for "a" is the name "b".
  const TiXmlNode* first = child->FirstChild();
  return first ? first->Value() : nullptr;
}

const char* XmlGetChildString(TiXmlNode* element, const char* name, char* buffer, uint32_t size) {
  if (!buffer) return nullptr;
  const char* text = XmlGetChildText(element, name);
  // With size 0 nothing may be written, and size - 1 below would wrap round to a huge count.
  if (!text || size == 0) return text;
  std::strncpy(buffer, text, size - 1);
  buffer[size - 1] = '\0';
  return text;
}

const char* XmlGetChildInt(TiXmlNode* element, const char* name, int* out) {
  if (!out) return nullptr;
  const char* text = XmlGetChildText(element, name);
  // Reading stops at the first character that is no digit: "12px" gives 12, and "px" gives 0.
  if (text) *out = static_cast<int>(std::strtol(text, nullptr, 10));
  return text;
}

const char* XmlGetChildDouble(TiXmlNode* element, const char* name, double* out) {
  if (!out) return nullptr;
  const char* text = XmlGetChildText(element, name);
  if (text) *out = std::strtod(text, nullptr);
  return text;
}

void XmlAddChildText(TiXmlNode* element, const char* name, const char* text) {
  if (!element || !name || !text) return;
  TiXmlNode* child = element->LinkEndChild(new TiXmlElement(name));
  child->LinkEndChild(new TiXmlText(text));
}

void XmlSetChildText(TiXmlNode* element, const char* name, const char* text) {
  if (!element || !name || !text) return;
  TiXmlElement* child = element->FirstChildElement(name);
  if (!child) {
    XmlAddChildText(element, name, text);
    return;
  }
  TiXmlNode* first = child->FirstChild();
  if (first && first->ToText()) {
    first->SetValue(text);
  } else {
    child->LinkEndChild(new TiXmlText(text));
  }
}

namespace {
// The longest int, "-2147483648", takes 12 bytes with its zero. Passing the array by reference
// keeps sizeof at 16; a pointer would give its own size.
void PrintInt(int value, char (&out)[16]) { std::snprintf(out, sizeof out, "%d", value); }
}  // namespace

void XmlSetChildInt(TiXmlNode* element, const char* name, int value) {
  char text[16];
  PrintInt(value, text);
  XmlSetChildText(element, name, text);
}

void XmlAddChildInt(TiXmlNode* element, const char* name, int value) {
  char text[16];
  PrintInt(value, text);
  XmlAddChildText(element, name, text);
}

}  // namespace WBASELIB
