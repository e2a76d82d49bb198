#pragma once
// The picture records the Video encoder and decoder hand the video engine's converter
// and codecs: bitmap-information headers for I420 and for the client's RGB layout.
#include <cstddef>
#include <cstdint>

#include "Sonvix/WVideo/VideoDefs.h"
#include "rdr/types.h"
#include "rfb/PixelFormat.h"

namespace rfb {

// The codec nibble the Video encoder writes and the engine's H.264 number.
const int videoCodecH264 = 3;

// w x h planar I420.
inline BITMAPINFOHEADER VideoI420Record(int w, int h) {
  BITMAPINFOHEADER format = WVideo::I420Header(w, h);
  format.biSizeImage = rdr::U32(size_t(w) * size_t(h) * 12 / 8);
  return format;
}

// The converter's 32-bit layout: little-endian 0x00RRGGBB.
inline const PixelFormat& VideoConverterRgb32() {
  static const PixelFormat format(32, 24, false, true, 255, 255, 255, 16, 8, 0);
  return format;
}

// Whether the converter reads the client's pixels as they stand. It learns a layout from
// the bit count and the 5-5-5 code only, so any other order, width or byte order of the
// channels goes through the 32-bit layout and a per-pixel translation.
inline bool VideoConverterTakes(const PixelFormat& pf) {
  if (!pf.trueColour || pf.bigEndian) return false;
  const auto is = [&pf](int r, int g, int b, int rs, int gs, int bs) {
    return pf.redMax == r && pf.greenMax == g && pf.blueMax == b && pf.redShift == rs && pf.greenShift == gs &&
           pf.blueShift == bs;
  };
  if (pf.bpp == 32) return is(255, 255, 255, 16, 8, 0);
  if (pf.bpp == 16) return is(31, 63, 31, 11, 5, 0) || is(31, 31, 31, 10, 5, 0);
  return false;
}

namespace videoformat {
inline rdr::U32 Channel8(rdr::U32 pixel, int shift, int max) {
  if (max <= 0 || shift < 0 || shift > 31) return 0;
  return rdr::U32((uint64_t((pixel >> shift) & rdr::U32(max)) * 255 + rdr::U32(max) / 2) / rdr::U32(max));
}
inline rdr::U32 FromChannel8(rdr::U32 v, int shift, int max) {
  if (max <= 0 || shift < 0 || shift > 31) return 0;
  return rdr::U32((uint64_t(v) * rdr::U32(max) + 127) / 255) << shift;
}
}  // namespace videoformat

// n pixels of the client's true-colour format pf (16 or 32 bpp) to the converter's 32-bit
// layout.
inline void VideoPixelsToRgb32(const PixelFormat& pf, const rdr::U8* src, rdr::U8* dst, size_t n) {
  using videoformat::Channel8;
  for (size_t i = 0; i < n; ++i, dst += 4) {
    rdr::U32 p;
    if (pf.bpp == 32) {
      p = pf.bigEndian ? rdr::U32(src[0]) << 24 | rdr::U32(src[1]) << 16 | rdr::U32(src[2]) << 8 | src[3]
                       : rdr::U32(src[3]) << 24 | rdr::U32(src[2]) << 16 | rdr::U32(src[1]) << 8 | src[0];
      src += 4;
    } else {
      p = pf.bigEndian ? rdr::U32(src[0]) << 8 | src[1] : rdr::U32(src[1]) << 8 | src[0];
      src += 2;
    }
    dst[0] = rdr::U8(Channel8(p, pf.blueShift, pf.blueMax));
    dst[1] = rdr::U8(Channel8(p, pf.greenShift, pf.greenMax));
    dst[2] = rdr::U8(Channel8(p, pf.redShift, pf.redMax));
    dst[3] = 0;
  }
}

// n pixels of the converter's 32-bit layout to the client's format pf (16 or 32 bpp).
inline void VideoPixelsFromRgb32(const PixelFormat& pf, const rdr::U8* src, rdr::U8* dst, size_t n) {
  using videoformat::FromChannel8;
  for (size_t i = 0; i < n; ++i, src += 4) {
    const rdr::U32 p = FromChannel8(src[2], pf.redShift, pf.redMax) | FromChannel8(src[1], pf.greenShift, pf.greenMax) |
                       FromChannel8(src[0], pf.blueShift, pf.blueMax);
    if (pf.bpp == 32) {
      const rdr::U8 b[4] = {rdr::U8(p), rdr::U8(p >> 8), rdr::U8(p >> 16), rdr::U8(p >> 24)};
      for (int k = 0; k < 4; ++k) dst[k] = pf.bigEndian ? b[3 - k] : b[k];
      dst += 4;
    } else {
      dst[0] = pf.bigEndian ? rdr::U8(p >> 8) : rdr::U8(p);
      dst[1] = pf.bigEndian ? rdr::U8(p) : rdr::U8(p >> 8);
      dst += 2;
    }
  }
}

// The client's pixels as the converter sees them: 16 bpp with a 5-bit green is 5-5-5
// ("RGB5"), other 16 bpp is 5-6-5, 32 bpp the converter's own 32-bit layout. A layout the
// converter does not take (VideoConverterTakes) is handed over as the 32-bit one.
inline BITMAPINFOHEADER VideoRgbRecord(const PixelFormat& client, int w, int h) {
  const PixelFormat& pf = VideoConverterTakes(client) ? client : VideoConverterRgb32();
  BITMAPINFOHEADER format{};
  format.biSize = sizeof(BITMAPINFOHEADER);
  format.biWidth = w;
  format.biHeight = h;
  format.biPlanes = 1;
  format.biBitCount = rdr::U16(pf.bpp);
  format.biCompression = pf.bpp == 16 && pf.greenMax == 31 ? WVideo::FOURCC_RGB5 : WVideo::FOURCC_RGB;
  format.biSizeImage = rdr::U32(size_t(w) * size_t(h) * size_t(pf.bpp / 8));
  return format;
}

}  // namespace rfb
