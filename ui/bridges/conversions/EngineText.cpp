#include "ui/bridges/conversions/EngineText.h"

#include <algorithm>

#include "base/charset.h"

namespace {

void AppendUtf8(char32_t c, std::string& out) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string EngineNameToUtf8(const wchar_t* text, size_t chars, size_t maxBytes) {
  std::string out;
  if (!text) return out;
  std::string one;
  for (size_t i = 0; i < chars && text[i] != L'\0'; ++i) {
    one.clear();
    AppendUtf8(char32_t(text[i]), one);
    if (out.size() + one.size() > maxBytes) break;  // never half a character
    out += one;
  }
  return out;
}

std::vector<wchar_t> EngineTextBuffer(std::string_view utf8) {
  std::vector<wchar_t> buffer(kEngineTextChars, L'\0');
  const std::wstring whole = WBASELIB::Utf8ToWideString(std::string(utf8));
  const size_t kept = std::min(whole.size(), kEngineTextChars - 1);
  std::copy_n(whole.data(), kept, buffer.data());
  return buffer;
}
