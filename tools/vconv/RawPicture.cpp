/*
 * Turns command-line text into a bitmap header and works out how many bytes a raw picture takes.
 * ParseFormat splits the name at the colon, builds the FourCC and fills in a usual depth when none
 * is given. PictureLayout then takes that compression and depth with a size, and its stride and
 * byte count serve to size buffers. The functions keep no state, so they can be called in any
 * order.
 */
#include "tools/vconv/RawPicture.h"

#include <cstdlib>

namespace vconv {

namespace {

// Rounds up, so an odd side keeps its last chroma sample: Half(5) is 3.
int64_t Half(int64_t n) { return (n + 1) / 2; }

bool IsPlanar(uint32_t c) { return c == WVideo::FOURCC_I420 || c == WVideo::FOURCC_YV12 || c == WVideo::FOURCC_IYUV; }
bool IsSemiPlanar(uint32_t c) { return c == WVideo::FOURCC_NV12 || c == WVideo::FOURCC_NV21; }
bool IsPacked422(uint32_t c) {
  return c == WVideo::FOURCC_YUY2 || c == WVideo::FOURCC_YUYV || c == WVideo::FOURCC_UYVY ||
         c == WVideo::FOURCC_HDYC || c == WVideo::MakeFourCC('V', '4', '2', '2');
}

int DefaultBits(uint32_t c) {
  if (IsPlanar(c) || IsSemiPlanar(c)) return 12;
  if (IsPacked422(c) || c == WVideo::FOURCC_RGB5 || c == WVideo::FOURCC_RGB6) return 16;
  if (c == WVideo::MakeFourCC('r', 'a', 'w', ' ') || c == WVideo::MakeFourCC('2', '4', 'B', 'G') ||
      c == WVideo::MakeFourCC('B', 'G', 'R', '3'))
    return 24;
  return 32;
}

// Five digits at most keep atoi within int. On false, *out is left as it was.
bool ParsePositive(const std::string& text, int max, int* out) {
  if (text.empty() || text.size() > 5) return false;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
  }
  const int value = std::atoi(text.c_str());
  if (value < 1 || value > max) return false;
  *out = value;
  return true;
}

}  // namespace

bool ParseFormat(const std::string& text, BITMAPINFOHEADER* format) {
  const size_t colon = text.find(':');
  const std::string name = text.substr(0, colon);
  uint32_t compression = 0;
  if (name == "0") {
    if (colon == std::string::npos) return false;  // RGB says its depth
  } else if (name.size() == 4) {
    compression = WVideo::MakeFourCC(name[0], name[1], name[2], name[3]);
  } else {
    return false;
  }
  int bits = DefaultBits(compression);
  // Digits replace the default depth; a colon with nothing after it fails.
  if (colon != std::string::npos && !ParsePositive(text.substr(colon + 1), 32, &bits)) return false;
  *format = BITMAPINFOHEADER{};
  format->biSize = sizeof(BITMAPINFOHEADER);
  format->biPlanes = 1;
  format->biCompression = compression;
  format->biBitCount = uint16_t(bits);
  return true;
}

bool ParseSize(const std::string& text, int* width, int* height) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return ParsePositive(text.substr(0, x), 16384, width) && ParsePositive(text.substr(x + 1), 16384, height);
}

Layout PictureLayout(uint32_t compression, int bitCount, int width, int height) {
  Layout layout;
  if (IsPlanar(compression)) {
    // I420 at 5x3: the stride is 6, luma takes 18 bytes and the two chroma planes 3 * 2 each, 30
    // in all.
    layout.stride = int(2 * Half(width));
    layout.bytes = int64_t(layout.stride) * height + 2 * int64_t(layout.stride / 2) * Half(height);
  } else if (IsSemiPlanar(compression)) {
    layout.stride = int(2 * Half(width));
    layout.bytes = int64_t(layout.stride) * (height + Half(height));
  } else if (IsPacked422(compression)) {
    layout.stride = int(4 * Half(width));
    layout.bytes = int64_t(layout.stride) * height;
  } else {
    // Whole bytes per pixel with no row padding: 5 pixels at 24 bits make 15 bytes, and 15 bits
    // count as 2 bytes.
    layout.stride = width * ((bitCount + 7) / 8);
    layout.bytes = int64_t(layout.stride) * height;
  }
  return layout;
}

}  // namespace vconv
