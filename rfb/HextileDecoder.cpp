#include "rfb/HextileDecoder.h"

#include <algorithm>

#include "rfb/CMsgReader.h"
#include "rfb/Hextile.h"

namespace rfb {

template <class T>
void HextileDecoder::readTiles(const Rect& r, CMsgHandler* handler) {
  rdr::InStream* is = reader->getInStream();
  T buf[256];
  T bg = 0, fg = 0;
  for (int ty = r.tl.y; ty < r.br.y; ty += 16) {
    for (int tx = r.tl.x; tx < r.br.x; tx += 16) {
      const Rect t(tx, ty, std::min(tx + 16, r.br.x), std::min(ty + 16, r.br.y));
      const int w = t.width(), h = t.height(), n = w * h;
      const ImageRectInfo info{encodingHextile, rdr::U32(n * int(sizeof(T)))};
      const int flags = is->readUInt8();
      if (flags & hextileRaw) {
        is->awaitBytes(size_t(n) * sizeof(T));
        is->readBytes(buf, size_t(n) * sizeof(T));
        handler->imageRect(t, buf, info);
        continue;
      }
      if (flags & hextileBgFollows) is->readBytes(&bg, sizeof(T));
      std::fill_n(buf, n, bg);
      if (flags & hextileFgFollows) is->readBytes(&fg, sizeof(T));
      if (flags & hextileAnySubrects) {
        const int count = is->readUInt8();
        is->awaitBytes(size_t(count) * ((flags & hextileSubrectsColoured) ? sizeof(T) + 2 : 2));
        for (int i = 0; i < count; ++i) {
          if (flags & hextileSubrectsColoured) is->readBytes(&fg, sizeof(T));
          const int xy = is->readUInt8();
          const int wh = is->readUInt8();
          const int x = xy >> 4, y = xy & 15;
          const int sw = (wh >> 4) + 1, sh = (wh & 15) + 1;
          if (x + sw > w || y + sh > h) throw rdr::BadDataException("Hextile: subrectangle outside its tile");
          for (int j = y; j < y + sh; ++j) std::fill_n(buf + j * w + x, sw, fg);
        }
      }
      handler->imageRect(t, buf, info);
    }
  }
}

void HextileDecoder::readRect(const Rect& r, CMsgHandler* handler) {
  switch (reader->bitsPerPixel()) {
    case 8: readTiles<rdr::U8>(r, handler); break;
    case 16: readTiles<rdr::U16>(r, handler); break;
    case 32: readTiles<rdr::U32>(r, handler); break;
    default: throw rdr::BadDataException("Hextile: unusable pixel size");
  }
}

}  // namespace rfb
