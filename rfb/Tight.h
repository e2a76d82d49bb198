#pragma once
// What the Tight (7) encoder and decoder share: the control codes, the fixed settings,
// the compact length, and 24-bit mode with its pixel values.
#include <cstddef>

#include "rdr/types.h"
#include "rfb/PixelFormat.h"

namespace rfb {

const int tightFill = 0x08;
const int tightJpeg = 0x09;
const int tightExplicitFilter = 0x04;
const int tightFilterCopy = 0;
const int tightFilterPalette = 1;
const int tightFilterGradient = 2;
// Data shorter than this goes uncompressed and without a length.
const int tightMinToCompress = 12;

const int tightMaxRectSize = 65536;
const int tightMaxRectWidth = 2048;
const int tightMonoMinRectSize = 32;
const int tightIdxMaxColorsDivisor = 96;
const int tightZlibLevel = 9;
const int tightJpegQuality = 60;
const int tightJpegThreshold = 2000;
const int tightJpegThreshold24 = 5000;
// Solid areas are looked for from this many pixels up, in tiles of this side.
const int tightMinSplitRectSize = 4096;
const int tightMinSolidSubrectSize = 2048;
const int tightMaxSplitTileSize = 16;
// The largest compact length: 22 bits.
const size_t tightMaxCompactLength = (1u << 22) - 1;

// 32 bits, depth 24 and maxima 255: pixels travel as three bytes R, G, B.
inline bool tightIs24BitMode(const PixelFormat& pf) {
  return pf.bpp == 32 && pf.depth == 24 && pf.redMax == 255 && pf.greenMax == 255 && pf.blueMax == 255;
}

// A pixel value of pf from its bytes in memory, and back.
inline rdr::U32 tightValueOf(const PixelFormat& pf, rdr::U32 native) {
  if (!pf.bigEndian) return native;
  if (pf.bpp == 32) return __builtin_bswap32(native);
  if (pf.bpp == 16) return __builtin_bswap16(rdr::U16(native));
  return native;
}
inline rdr::U32 tightNativeOf(const PixelFormat& pf, rdr::U32 value) { return tightValueOf(pf, value); }

// The 24-bit-mode pixel of R, G, B in the client's layout. With the usual shifts 16, 8
// and 0 bit 25 is set as well, outside the colour bits.
inline rdr::U32 tightPixel24(const PixelFormat& pf, rdr::U32 r, rdr::U32 g, rdr::U32 b) {
  rdr::U32 v = (r << pf.redShift) | (g << pf.greenShift) | (b << pf.blueShift);
  if (pf.redShift == 16 && pf.greenShift == 8 && pf.blueShift == 0) v |= 1u << 25;
  return tightNativeOf(pf, v);
}

}  // namespace rfb
