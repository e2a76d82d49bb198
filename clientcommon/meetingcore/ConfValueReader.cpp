/*
 * Turns the children of a received element into typed values through the WXmlParser calls, with a
 * text-to-integer conversion that needs no parser. The optional reads test first, so a caller can
 * tell an absent field from one holding a default.
 */
#include "clientcommon/meetingcore/ConfValueReader.h"

#include <cctype>

#include "base/WXmlParser.h"

namespace confread {

namespace {
TiXmlElement* Mutable(const TiXmlElement* element) { return const_cast<TiXmlElement*>(element); }
}  // namespace

bool Has(const TiXmlElement* parent, const char* name) {
  return parent && name && parent->FirstChildElement(name) != nullptr;
}

int32_t Int(const TiXmlElement* parent, const char* name, int32_t fallback) {
  int value = fallback;
  WXmlParser_GetIntValue(Mutable(parent), name, &value);
  return value;
}

bool IntIf(const TiXmlElement* parent, const char* name, int32_t* out) {
  if (!Has(parent, name)) return false;
  *out = Int(parent, name, 0);
  return true;
}

const char* Text(const TiXmlElement* parent, const char* name) {
  return WXmlParser_GetStringValue(Mutable(parent), name, nullptr, 0);
}

std::string String(const TiXmlElement* parent, const char* name, const char* fallback) {
  const char* text = Text(parent, name);
  return text ? std::string(text) : std::string(fallback);
}

bool Guid(const TiXmlElement* parent, const char* name, GUID* out) {
  const char* text = Text(parent, name);
  if (!text || !*text) return false;
  WXmlParser_GetGuidValue(Mutable(parent), name, out);
  return true;
}

int32_t Atoi(const char* text) {
  if (!text) return 0;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  // The increment steps past either sign, but only '-' sets the flag.
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  uint32_t value = 0;
  // Unsigned arithmetic wraps, where overflow of a signed value would be undefined: "4294967297"
  // leaves 1, and "-5x" stops at x and returns 0u - 5 converted, which is -5.
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + uint32_t(*text - '0');
  return int32_t(negative ? 0u - value : value);
}

}  // namespace confread
