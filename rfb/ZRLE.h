#pragma once
// What the ZRLE (16) encoder and decoder share: the tile size, the body limit and the
// compressed pixel (CPIXEL) that a client format uses on the wire.
#include <cstddef>

#include "rfb/PixelFormat.h"

namespace rfb {

const int zrleTileSize = 64;
// The largest body of one rectangle; a larger one is cut after a row of tiles.
const size_t zrleMaxLen = 4097 * 1024;
const int zrlePaletteMax = 127;

// The bytes of a pixel in memory that travel as its CPIXEL: size at offset.
struct ZrleCPixel {
  int size;
  int offset;
};

// 8 and 16 bits: the pixel. 32 bits: three bytes when the colours fit in the low or
// the high three bytes, else all four.
inline ZrleCPixel zrleCPixelOf(const PixelFormat& pf) {
  const int bytes = pf.bpp / 8;
  if (pf.bpp != 32) return {bytes, 0};
  // The shifts come from the client: no shift past the value's width.
  auto below24 = [](int max, int shift) {
    return shift >= 0 && shift < 24 && (static_cast<unsigned long long>(unsigned(max)) << shift) < (1ull << 24);
  };
  const bool fitsLow =
      below24(pf.redMax, pf.redShift) && below24(pf.greenMax, pf.greenShift) && below24(pf.blueMax, pf.blueShift);
  const bool fitsHigh = pf.redShift >= 8 && pf.greenShift >= 8 && pf.blueShift >= 8;
  if ((fitsLow && !pf.bigEndian) || (fitsHigh && pf.bigEndian)) return {3, 0};
  if ((fitsLow && pf.bigEndian) || (fitsHigh && !pf.bigEndian)) return {3, 1};
  return {4, 0};
}

}  // namespace rfb
