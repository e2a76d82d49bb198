#include "windows/client/base/ProductConfig.h"

#include <tinyxml.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/charset.h"
#include "windows/client/base/CFileEncrypt.h"

namespace ProductConfig {
namespace {

// Well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF) without a
// zero byte: the XML parser steps over a sequence by its lead byte alone, so a sequence
// cut short at the end would carry it past the terminator.
bool IsConfigUtf8(const char* text, uint32_t length) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  for (uint32_t i = 0; i < length;) {
    const uint8_t lead = p[i];
    if (lead == 0) return false;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    uint32_t extra;
    uint8_t low = 0x80, high = 0xBF;  // range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (length - i <= extra) return false;
    if (p[i + 1] < low || p[i + 1] > high) return false;
    for (uint32_t k = 2; k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace

const char* GetText(const TiXmlElement* parent, const char* name) {
  if (!parent || !name) return nullptr;
  const TiXmlElement* element = parent->FirstChildElement(name);
  if (!element) return nullptr;
  const TiXmlNode* child = element->FirstChild();
  if (!child) return nullptr;
  return child->Value();
}

const char* GetInt(const TiXmlElement* parent, const char* name, int& value) {
  const char* text = GetText(parent, name);
  if (!text) return nullptr;
  errno = 0;
  const long number = std::strtol(text, nullptr, 10);
  value = number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN : int(number);
  errno = 0;
  return text;
}

char* GetString(const TiXmlElement* parent, const char* name, char* buffer, uint32_t bufferBytes) {
  const char* text = GetText(parent, name);
  if (!text || !buffer) return nullptr;
  const size_t length = std::strlen(text);
  if (length + 1 > bufferBytes) return nullptr;
  std::memcpy(buffer, text, length + 1);
  return buffer;
}

wchar_t* GetWString(const TiXmlElement* parent, const char* name, wchar_t* buffer, uint32_t bufferChars) {
  const char* text = GetText(parent, name);
  if (!text || !buffer || bufferChars == 0) return nullptr;
  if (*text == 0) {
    buffer[0] = 0;
    return buffer;
  }
  // One wide character per UTF-8 lead byte: a text too long for the buffer is refused
  // before the conversion.
  uint32_t characters = 0;
  for (const char* p = text; *p; ++p) characters += (uint8_t(*p) & 0xC0) != 0x80;
  if (characters + 1 > bufferChars) return nullptr;
  if (WBASELIB::Utf8ToWide(text, buffer, bufferChars) == 0) return nullptr;
  return buffer;
}

bool ParseBody(TiXmlDocument& document, const char* body, uint32_t length) {
  if (!body || !IsConfigUtf8(body, length)) return false;
  document.Parse(body, nullptr, TIXML_ENCODING_UTF8);
  return !document.Error();
}

bool ReadValue(const wchar_t* path, const char* name, const char* key, std::string& result,
               const char* defaultValue) {
  if (!name) return false;
  char* body = nullptr;
  WBASELIB::CFileEncrypt reader;
  const uint32_t length = reader.DecryptFile(path, &body, nullptr, 0);
  if (length == 0) return false;
  TiXmlDocument document;
  const bool parsed = ParseBody(document, body, length);
  std::free(body);
  if (!parsed) return false;
  const TiXmlElement* root = document.FirstChildElement("root");
  if (!root) return false;

  bool found = false;
  std::string value;
  if (!key || !*key) {
    char buffer[512];
    if (GetString(root, name, buffer, sizeof(buffer))) {
      value = buffer;
      found = true;
    }
  } else {
    for (const TiXmlElement* e = root->FirstChildElement(name); e; e = e->NextSiblingElement(name)) {
      const char* attribute = e->Attribute("key");
      if (!attribute || std::strcmp(attribute, key) != 0) continue;
      const char* text = e->GetText();
      value = text ? text : "";
      found = true;
      break;
    }
  }
  result = found ? value : (defaultValue ? defaultValue : "");
  return !result.empty();
}

}  // namespace ProductConfig
