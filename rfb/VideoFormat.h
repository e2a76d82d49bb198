#pragma once
// The picture records the Video encoder and decoder hand the video engine's converter
// and codecs: bitmap-information headers for I420 and for the client's RGB layout.
#include <cstddef>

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

// The client's pixels: 16 bpp with a 5-bit green is 5-5-5 ("RGB5"), other 16 bpp is
// 5-6-5, 32 bpp the converter's own 32-bit layout. The converter learns the layout
// from the bit count and this code only.
inline BITMAPINFOHEADER VideoRgbRecord(const PixelFormat& pf, int w, int h) {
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
