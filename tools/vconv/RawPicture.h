#pragma once
// Raw pictures as files hold them: a format named "FOURCC[:BITS]" ("0:32" for
// uncompressed RGB) and the tight layout of its rows and planes, shared by vconv, its
// tests and the converter benchmark.
#include <cstdint>
#include <string>

#include "Sonvix/WVideo/VideoDefs.h"

namespace vconv {

// Fills compression and bit count (the FourCC's usual depth when no bits are given);
// false for a name that is not four characters or "0", or a bit count out of 1..32.
bool ParseFormat(const std::string& text, BITMAPINFOHEADER* format);
// "WxH" with both in 1..16384.
bool ParseSize(const std::string& text, int* width, int* height);

struct Layout {
  int stride = 0;     // bytes of a row of the first plane
  int64_t bytes = 0;  // bytes of the whole picture
};
// Planar and semi-planar pictures keep their rows an even number of bytes, so that the
// chroma rows are half of them.
Layout PictureLayout(uint32_t compression, int bitCount, int width, int height);

}  // namespace vconv
