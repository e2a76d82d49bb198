/*
 * Codes a rectangle tile by tile into a memory buffer and sends it with its length in front.
 * writeRect picks the pixel type, writeTiles fetches each tile and stops after a row when the body
 * limit comes near, and writeTile picks the tile form with the lowest estimate. The deflate stream
 * lives on between rectangles while the buffer is emptied for each, so what has been coded must be
 * sent, and in order.
 */
#include "rfb/ZRLEEncoder.h"

#include <algorithm>
#include <cstring>

#include "rdr/Exception.h"
#include "rfb/SMsgWriter.h"
#include "rfb/encodings.h"

namespace rfb {

IntParameter ZRLEEncoder::zlibLevel("ZlibLevel", "Zlib compression level", 9, 0, 9);

namespace {

// The distinct colours of a tile in order of first appearance, found through a small
// open hash. Once zrlePaletteMax colours are held, every offer only raises size, so a
// size above zrlePaletteMax means "too many colours".
template <class T>
class ZrlePalette {
 public:
  ZrlePalette() { std::fill_n(slot, kSlots, -1); }
  void offer(T pix) {
    if (size >= zrlePaletteMax) {
      ++size;
      return;
    }
    // At most 127 of the 256 slots are ever filled, so the search always meets the colour or a
    // free slot.
    int h = hash(pix);
    while (slot[h] >= 0) {
      if (entry[slot[h]] == pix) return;
      h = (h + 1) & (kSlots - 1);
    }
    slot[h] = size;
    entry[size++] = pix;
  }
  // Only for a colour that was offered while there was room; the search has no stop for a missing
  // one. writeTile keeps to this by calling it only when size is below 128.
  int indexOf(T pix) const {
    int h = hash(pix);
    while (entry[slot[h]] != pix) h = (h + 1) & (kSlots - 1);
    return slot[h];
  }
  int size = 0;
  T entry[zrlePaletteMax];

 private:
  static const int kSlots = 256;
  static int hash(T pix) {
    const unsigned v = unsigned(pix);
    return int((v ^ (v >> 8) ^ (v >> 16) ^ (v >> 24)) & (kSlots - 1));
  }
  int slot[kSlots];
};

template <class T>
void WriteCPixel(rdr::OutStream* os, T pix, ZrleCPixel cpx) {
  os->writeBytes(reinterpret_cast<const rdr::U8*>(&pix) + cpx.offset, size_t(cpx.size));
}

void WriteRunLength(rdr::OutStream* os, int n) {
  // 300 is 255 then 44; 256 is 255 then 0, since a byte below 255 must end the length.
  int m = n - 1;
  while (m >= 255) {
    os->writeUInt8(255);
    m -= 255;
  }
  os->writeUInt8(rdr::U8(m));
}

}  // namespace

ZRLEEncoder::ZRLEEncoder(SMsgWriter* writer_) : writer(writer_), zos(nullptr, 0, int(zlibLevel)), mos(132096) {}

// buf must hold at least one pixel and have room for w * h + 1. The first pass counts runs and
// colours, the second writes the chosen form.
template <class T>
void ZRLEEncoder::writeTile(T* buf, int w, int h, ZrleCPixel cpx) {
  const int n = w * h;
  T* const end = buf + n;
  // The sentinel differs from the last pixel, so every run ends inside the tile.
  *end = T(~end[-1]);

  ZrlePalette<T> palette;
  int runs = 0, singles = 0;
  for (T* p = buf; p < end;) {
    const T pix = *p;
    if (p[1] != pix) {
      ++singles;
      ++p;
    } else {
      ++runs;
      while (*++p == pix) {
      }
    }
    palette.offer(pix);
  }

  if (palette.size == 1) {
    zos.writeUInt8(1);
    WriteCPixel(&zos, buf[0], cpx);
    return;
  }

  enum { kRaw, kPlainRle, kPaletteRle, kPacked } mode = kRaw;
  const int b = cpx.size;
  int best = n * b;
  // Estimates in bytes; extra length bytes of long runs and row padding are left out. A 64 x 64
  // tile of 3-byte pixels with two colours in 10 runs: raw 12,288, plain runs 40, palette runs 6 +
  // 20 = 26, packed 6 + 512 = 518, so palette runs win.
  const int plainRle = (b + 1) * (runs + singles);
  if (plainRle < best) {
    best = plainRle;
    mode = kPlainRle;
  }
  int bitsPerIndex = 0;
  if (palette.size < 128) {
    const int paletteRle = b * palette.size + 2 * runs + singles;
    if (paletteRle < best) {
      best = paletteRle;
      mode = kPaletteRle;
    }
    if (palette.size < 17) {
      bitsPerIndex = palette.size == 2 ? 1 : palette.size <= 4 ? 2 : 4;
      const int packed = b * palette.size + n * bitsPerIndex / 8;
      if (packed < best) {
        best = packed;
        mode = kPacked;
      }
    }
  }

  const bool usePalette = mode == kPaletteRle || mode == kPacked;
  // 0 is raw, 128 plain runs, 5 a packed tile of five colours and 133 the same palette with runs.
  zos.writeUInt8(rdr::U8((mode == kPlainRle || mode == kPaletteRle ? 128 : 0) | (usePalette ? palette.size : 0)));
  if (usePalette)
    for (int i = 0; i < palette.size; ++i) WriteCPixel(&zos, palette.entry[i], cpx);

  switch (mode) {
    case kRaw:
      for (T* p = buf; p < end; ++p) WriteCPixel(&zos, *p, cpx);
      break;
    case kPlainRle:
    case kPaletteRle:
      for (T* p = buf; p < end;) {
        const T pix = *p;
        T* const runStart = p;
        while (*++p == pix) {
        }
        const int len = int(p - runStart);
        if (mode == kPlainRle) {
          WriteCPixel(&zos, pix, cpx);
          WriteRunLength(&zos, len);
        } else {
          const int index = palette.indexOf(pix);
          if (len <= 2) {
            zos.writeUInt8(rdr::U8(index));
            if (len == 2) zos.writeUInt8(rdr::U8(index));
          } else {
            zos.writeUInt8(rdr::U8(index | 128));
            WriteRunLength(&zos, len);
          }
        }
      }
      break;
    case kPacked:
      for (int y = 0; y < h; ++y) {
        int byte = 0, nbits = 0;
        for (const T* p = buf + y * w; p < buf + (y + 1) * w; ++p) {
          byte = (byte << bitsPerIndex) | palette.indexOf(*p);
          nbits += bitsPerIndex;
          if (nbits == 8) {
            zos.writeUInt8(rdr::U8(byte));
            byte = nbits = 0;
          }
        }
        // Indexes fill a byte from the top: five pixels at 2 bits leave one in the second byte,
        // shifted up by 6.
        if (nbits > 0) zos.writeUInt8(rdr::U8(byte << (8 - nbits)));
      }
      break;
  }
}

template <class T>
bool ZRLEEncoder::writeTiles(const Rect& r, ImageGetter* ig, Rect* actual, ZrleCPixel cpx) {
  const int tilePixels = zrleTileSize * zrleTileSize;
  int nPixels = 0;
  // The extra pixel holds writeTile's sentinel.
  T* buf = reinterpret_cast<T*>(writer->getScratch(tilePixels + 1, tilePixels + 1, &nPixels));
  bool whole = true;
  zos.setSink(&mos);
  for (int ty = r.tl.y; ty < r.br.y; ty += zrleTileSize) {
    // The row's size with every tile raw, plus type bytes and an allowance for deflate's framing.
    // Tested before coding, as bytes once deflated belong to the stream's history and cannot be
    // taken back.
    size_t worst = size_t(r.width()) * zrleTileSize * size_t(cpx.size) + 1 + size_t(r.width()) / zrleTileSize;
    worst += 11 + 5 * (worst >> 15);
    if (mos.length() + worst > zrleMaxLen) {
      if (ty == r.tl.y) throw rdr::Exception("ZRLE: not enough space for first line?");
      *actual = Rect(r.tl.x, r.tl.y, r.br.x, ty);
      whole = false;
      break;
    }
    for (int tx = r.tl.x; tx < r.br.x; tx += zrleTileSize) {
      const Rect t(tx, ty, std::min(tx + zrleTileSize, r.br.x), std::min(ty + zrleTileSize, r.br.y));
      ig->getImage(buf, t);
      writeTile(buf, t.width(), t.height(), cpx);
    }
    // Brings the row into mos, so that the next length test counts it and the body sent is
    // complete.
    zos.flush();
  }
  return whole;
}

bool ZRLEEncoder::writeRect(const Rect& r, ImageGetter* ig, Rect* actual) {
  Rect ignored;
  if (!actual) actual = &ignored;
  *actual = r;
  mos.clear();
  const ZrleCPixel cpx = zrleCPixelOf(writer->getConnectionParams()->pixelFormat);
  bool whole = true;
  switch (writer->bitsPerPixel()) {
    case 8: whole = writeTiles<rdr::U8>(r, ig, actual, cpx); break;
    case 16: whole = writeTiles<rdr::U16>(r, ig, actual, cpx); break;
    case 32: whole = writeTiles<rdr::U32>(r, ig, actual, cpx); break;
    default: break;
  }
  rdr::OutStream* os = writer->getOutStream();
  // Comes after the coding because writeTiles may have shortened *actual.
  writer->startRect(*actual, encodingZRLE);
  os->writeUInt32(rdr::U32(mos.length()));
  os->writeBytes(mos.data(), mos.length());
  writer->EndRect();
  return whole;
}

}  // namespace rfb
