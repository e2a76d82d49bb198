#include "base/Utf16Text.h"

namespace WBASELIB {
namespace {

uint32_t UnitsOf(wchar_t c) { return uint32_t(c) > 0xFFFF ? 2u : 1u; }

bool IsCharacter(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Decodes one UTF-8 sequence at p; 0 when malformed, else the bytes it took.
int DecodeUtf8(const unsigned char* p, uint32_t* code) {
  const unsigned char b = p[0];
  int length = 0;
  uint32_t c = 0;
  uint32_t least = 0;
  if (b < 0x80) {
    *code = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    length = 2, c = b & 0x1F, least = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    length = 3, c = b & 0x0F, least = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    length = 4, c = b & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;  // also stops at the terminating zero
    c = (c << 6) | (p[i] & 0x3F);
  }
  if (c < least || !IsCharacter(c)) return 0;
  *code = c;
  return length;
}

}  // namespace

uint32_t Utf16Units(const std::wstring& text) {
  uint32_t units = 0;
  for (wchar_t c : text) units += UnitsOf(c);
  return units;
}

bool Utf8ToWideWithin(const char* text, uint32_t maxUnits, std::wstring* out) {
  out->clear();
  if (!text) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  uint32_t units = 0;
  while (*p) {
    uint32_t code = 0;
    const int taken = DecodeUtf8(p, &code);
    units += code > 0xFFFF ? 2 : 1;
    if (taken == 0 || units > maxUnits) {
      out->clear();
      return false;
    }
    out->push_back(wchar_t(code));
    p += taken;
  }
  return true;
}

bool WideToUtf8String(const std::wstring& text, std::string* out) {
  out->clear();
  for (wchar_t wc : text) {
    const uint32_t c = uint32_t(wc);
    if (!IsCharacter(c)) {
      out->clear();
      return false;
    }
    if (c < 0x80) {
      out->push_back(char(c));
    } else if (c < 0x800) {
      out->push_back(char(0xC0 | (c >> 6)));
      out->push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(char(0xE0 | (c >> 12)));
      out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(char(0x80 | (c & 0x3F)));
    } else {
      out->push_back(char(0xF0 | (c >> 18)));
      out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return true;
}

std::wstring CutToUtf16Units(const std::wstring& text, uint32_t maxUnits) {
  uint32_t units = 0;
  size_t keep = 0;
  for (; keep < text.size(); ++keep) {
    units += UnitsOf(text[keep]);
    if (units > maxUnits) break;
  }
  return text.substr(0, keep);
}

}  // namespace WBASELIB
