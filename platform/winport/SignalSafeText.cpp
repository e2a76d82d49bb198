#include "platform/winport/SignalSafeText.h"

namespace winport {

namespace {

bool PutUnit(uint32_t unit, unsigned char* out, size_t size, size_t* used) {
  if (*used + 2 > size) return false;
  out[(*used)++] = static_cast<unsigned char>(unit & 0xFF);
  out[(*used)++] = static_cast<unsigned char>(unit >> 8);
  return true;
}

}  // namespace

size_t Utf8ToUtf16LE(const char* text, size_t length, unsigned char* out, size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t used = 0;
  size_t i = 0;
  while (i < length) {
    const unsigned char lead = bytes[i];
    uint32_t point = 0xFFFD;
    size_t extra = 0;
    uint32_t least = 0;
    if (lead < 0x80) {
      point = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, point = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, point = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, point = lead & 0x07, least = 0x10000;
    }
    size_t taken = 1;
    if (extra) {
      bool ok = i + extra < length;
      for (size_t k = 1; ok && k <= extra; ++k) {
        if ((bytes[i + k] & 0xC0) != 0x80) ok = false;
        else point = (point << 6) | (bytes[i + k] & 0x3F);
      }
      if (ok && point >= least && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF)) {
        taken = extra + 1;
      } else {
        point = 0xFFFD;
      }
    } else if (lead >= 0x80) {
      point = 0xFFFD;
    }
    i += taken;
    if (point >= 0x10000) {
      point -= 0x10000;
      if (used + 4 > size) break;
      PutUnit(0xD800 | (point >> 10), out, size, &used);
      PutUnit(0xDC00 | (point & 0x3FF), out, size, &used);
    } else if (!PutUnit(point, out, size, &used)) {
      break;
    }
  }
  return used;
}

}  // namespace winport
