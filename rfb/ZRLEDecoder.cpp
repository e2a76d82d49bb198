/*
 * Decodes ZRLE rectangles. readRect takes the length, checks it, reads the whole body and points
 * the inflate stream at it; readTiles, chosen by pixel width, then walks the tiles left to right
 * and top to bottom, reading a type byte, a palette and the pixels of each, and hands the tile to
 * the handler. The inflate stream carries its state from one rectangle to the next, so rectangles
 * must be decoded in the order they were sent.
 */
#include "rfb/ZRLEDecoder.h"

#include <algorithm>

#include "rdr/MemInStream.h"
#include "rfb/CMsgReader.h"
#include "rfb/encodings.h"

namespace rfb {

namespace {

template <class T>
T ReadCPixel(rdr::InStream* is, ZrleCPixel cpx) {
  // Starts from 0 so that a byte not sent stays 0: three bytes at offset 1 fill bytes 1 to 3 of
  // the pixel in memory.
  T pix = 0;
  is->readBytes(reinterpret_cast<rdr::U8*>(&pix) + cpx.offset, size_t(cpx.size));
  return pix;
}

// 1 + the bytes up to and including the first below 255; longer than left is bad data.
int ReadRunLength(rdr::InStream* is, int left) {
  int len = 1;
  int b = 0;
  do {
    b = is->readUInt8();
    len += b;
    // 255 then 44 is 1 + 255 + 44 = 300. Testing inside the loop stops a long chain of 255s before
    // len can overflow.
    if (len > left) throw rdr::BadDataException("ZRLE: run longer than its tile");
  } while (b == 255);
  return len;
}

// The most compressed bytes a rectangle may carry: every tile as plain runs of single
// pixels behind a full palette, stored uncompressed, with room for flushes.
size_t LongestBody(const Rect& r, ZrleCPixel cpx) {
  const size_t tiles = size_t((r.width() + zrleTileSize - 1) / zrleTileSize) *
                       size_t((r.height() + zrleTileSize - 1) / zrleTileSize);
  // A 64 x 64 rectangle with 3-byte CPIXELs: 4096 x 4 + 1 + 381 = 16,766, and 21,925 with the
  // allowances.
  const size_t plain = size_t(r.area()) * size_t(cpx.size + 1) + tiles * size_t(1 + zrlePaletteMax * cpx.size);
  return plain + plain / 16 + tiles * 16 + 4096;
}

}  // namespace

template <class T>
void ZRLEDecoder::readTiles(const Rect& r, CMsgHandler* handler, ZrleCPixel cpx, rdr::U32 length) {
  const int tilePixels = zrleTileSize * zrleTileSize;
  int nPixels = 0;
  T* buf = reinterpret_cast<T*>(reader->getScratch(tilePixels, tilePixels, &nPixels));
  const ImageRectInfo info{encodingZRLE, length};
  T palette[128];
  for (int ty = r.tl.y; ty < r.br.y; ty += zrleTileSize) {
    for (int tx = r.tl.x; tx < r.br.x; tx += zrleTileSize) {
      const Rect t(tx, ty, std::min(tx + zrleTileSize, r.br.x), std::min(ty + zrleTileSize, r.br.y));
      const int w = t.width(), h = t.height(), n = w * h;
      const int type = zis.readUInt8();
      const bool rle = type & 128;
      const int paletteSize = type & 127;
      for (int i = 0; i < paletteSize; ++i) palette[i] = ReadCPixel<T>(&zis, cpx);
      if (paletteSize == 1) {
        handler->fillRect(t, palette[0]);
        continue;
      }
      if (!rle && paletteSize == 0) {
        for (int i = 0; i < n; ++i) buf[i] = ReadCPixel<T>(&zis, cpx);
      } else if (!rle) {
        const int bits = paletteSize == 2 ? 1 : paletteSize <= 4 ? 2 : paletteSize <= 16 ? 4 : 8;
        const int mask = (1 << bits) - 1;
        for (int y = 0; y < h; ++y) {
          // Each row starts on a new byte, so bits left over from the row before are dropped.
          int byte = 0, nbits = 0;
          for (int x = 0; x < w; ++x) {
            if (nbits == 0) {
              byte = zis.readUInt8();
              nbits = 8;
            }
            nbits -= bits;
            const int index = (byte >> nbits) & mask;
            // Three colours take 2 bits, which can still say 3.
            if (index >= paletteSize) throw rdr::BadDataException("ZRLE: palette index beyond the palette");
            buf[y * w + x] = palette[index];
          }
        }
      } else if (paletteSize == 0) {
        for (int i = 0; i < n;) {
          const T pix = ReadCPixel<T>(&zis, cpx);
          const int len = ReadRunLength(&zis, n - i);
          std::fill_n(buf + i, len, pix);
          i += len;
        }
      } else {
        for (int i = 0; i < n;) {
          int index = zis.readUInt8();
          int len = 1;
          // The high bit announces a length; without it the index stands for one pixel.
          if (index & 128) {
            index &= 127;
            len = ReadRunLength(&zis, n - i);
          }
          if (index >= paletteSize) throw rdr::BadDataException("ZRLE: palette index beyond the palette");
          std::fill_n(buf + i, len, palette[index]);
          i += len;
        }
      }
      handler->imageRect(t, buf, info);
    }
  }
}

void ZRLEDecoder::readRect(const Rect& r, CMsgHandler* handler) {
  const int bpp = reader->bitsPerPixel();
  if (bpp != 8 && bpp != 16 && bpp != 32) return;
  const ZrleCPixel cpx = zrleCPixelOf(handler->cp.pixelFormat);
  rdr::InStream* is = reader->getInStream();
  const rdr::U32 length = is->readUInt32();
  // Checked before the resize, so that a wrong length does not claim up to 4 GiB of memory.
  if (length > LongestBody(r, cpx)) throw rdr::BadDataException("ZRLE: body longer than its rectangle allows");
  // The body is read whole before any of it is inflated, so that a stream that has not
  // received all of it yet leaves the inflate state untouched.
  body.resize(length);
  is->readBytes(body.data(), length);
  rdr::MemInStream bodyIn(body.data(), body.size());
  zis.setSource(&bodyIn, length);
  try {
    switch (bpp) {
      case 8: readTiles<rdr::U8>(r, handler, cpx, length); break;
      case 16: readTiles<rdr::U16>(r, handler, cpx, length); break;
      default: readTiles<rdr::U32>(r, handler, cpx, length); break;
    }
    zis.reset();
  } catch (const rdr::EndOfStream&) {
    // The body is complete by now, so running out means bad data; EndOfStream would pass for input
    // still on its way.
    throw rdr::BadDataException("ZRLE: data ends inside the rectangle");
  }
}

}  // namespace rfb
