#include "rfb/HextileEncoder.h"

#include <algorithm>

#include "rfb/Hextile.h"
#include "rfb/SMsgWriter.h"
#include "rfb/SubRects.h"

namespace rfb {

template <class T>
void HextileEncoder::writeTiles(const Rect& r, ImageGetter* ig) {
  rdr::OutStream* os = writer->getOutStream();
  T buf[256];
  rdr::U8 encoded[256 * sizeof(T) + 1];
  T oldBg = 0, oldFg = 0;
  bool oldBgValid = false, oldFgValid = false;

  for (int ty = r.tl.y; ty < r.br.y; ty += 16) {
    for (int tx = r.tl.x; tx < r.br.x; tx += 16) {
      const Rect t(tx, ty, std::min(tx + 16, r.br.x), std::min(ty + 16, r.br.y));
      const int w = t.width(), h = t.height(), n = w * h;
      ig->getImage(buf, t);

      // Classification: the first pixel, the first other one, and whether a third exists.
      const T pix1 = buf[0];
      T pix2 = 0;
      int count1 = 0, count2 = 0, flags = 0;
      for (int i = 0; i < n; ++i) {
        if (buf[i] == pix1) {
          ++count1;
        } else if (!(flags & hextileAnySubrects)) {
          pix2 = buf[i];
          flags |= hextileAnySubrects;
          ++count2;
        } else if (buf[i] == pix2) {
          ++count2;
        } else {
          flags |= hextileSubrectsColoured;
          break;
        }
      }
      const T bg = count1 >= count2 ? pix1 : pix2;
      const T fg = count1 >= count2 ? pix2 : pix1;
      if (!oldBgValid || oldBg != bg) {
        flags |= hextileBgFollows;
        oldBg = bg;
        oldBgValid = true;
      }

      int encodedLen = 0;
      bool giveUp = false;
      if (flags & hextileAnySubrects) {
        const bool coloured = flags & hextileSubrectsColoured;
        if (coloured) {
          oldFgValid = false;
        } else if (!oldFgValid || oldFg != fg) {
          flags |= hextileFgFollows;
          oldFg = fg;
          oldFgValid = true;
        }
        const int rawSize = n * int(sizeof(T));
        int count = 0;
        encodedLen = 1;
        giveUp = !ForEachSubRect(buf, w, h, bg, [&](int x, int y, int sw, int sh, T pixel) {
          if (coloured) {
            if (encodedLen + int(sizeof(T)) > rawSize) return false;
            std::copy_n(reinterpret_cast<const rdr::U8*>(&pixel), sizeof(T), encoded + encodedLen);
            encodedLen += int(sizeof(T));
          }
          if (encodedLen + 2 > rawSize || count == 255) return false;
          encoded[encodedLen++] = rdr::U8((x << 4) | y);
          encoded[encodedLen++] = rdr::U8(((sw - 1) << 4) | (sh - 1));
          ++count;
          return true;
        });
        encoded[0] = rdr::U8(count);
      }

      if (giveUp) {
        ig->getImage(buf, t);
        os->writeUInt8(hextileRaw);
        os->writeBytes(buf, size_t(n) * sizeof(T));
        oldBgValid = oldFgValid = false;
        continue;
      }
      os->writeUInt8(rdr::U8(flags));
      if (flags & hextileBgFollows) os->writeBytes(&bg, sizeof(T));
      if (flags & hextileFgFollows) os->writeBytes(&fg, sizeof(T));
      if (flags & hextileAnySubrects) os->writeBytes(encoded, size_t(encodedLen));
    }
  }
}

bool HextileEncoder::writeRect(const Rect& r, ImageGetter* ig, Rect* actual) {
  writer->startRect(r, encodingHextile);
  switch (writer->bitsPerPixel()) {
    case 8: writeTiles<rdr::U8>(r, ig); break;
    case 16: writeTiles<rdr::U16>(r, ig); break;
    case 32: writeTiles<rdr::U32>(r, ig); break;
    default: break;
  }
  writer->EndRect();
  if (actual) *actual = r;
  return true;
}

}  // namespace rfb
