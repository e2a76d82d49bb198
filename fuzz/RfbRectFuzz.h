#pragma once
// One decoder fed a server's rectangle: the input's first byte picks the client pixel
// format, the next two the rectangle's width and height (1..64) in a 64 x 64 frame, and
// the rest is its body (and, read as further rectangles of the same update, whatever
// follows it). Every failure must be a thrown rdr::Exception, never a write outside the
// frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/RfbFuzzStream.h"
#include "rfb/CMsgReader.h"

namespace rectfuzz {

inline const rfb::PixelFormat kRectFuzzFormats[6] = {
    rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0),
    rfb::PixelFormat(32, 24, true, true, 255, 255, 255, 16, 8, 0),
    rfb::PixelFormat(32, 30, false, true, 1023, 1023, 1023, 0, 10, 20),
    rfb::PixelFormat(16, 16, false, true, 31, 63, 31, 11, 5, 0),
    rfb::PixelFormat(16, 15, false, true, 31, 31, 31, 10, 5, 0),
    rfb::PixelFormat(8, 8, false, true, 7, 7, 3, 0, 3, 6),
};

inline int FuzzRect(const uint8_t* data, size_t size, int encoding) {
  if (size < 3) return 0;
  rfbfuzz::FuzzViewer viewer(kRectFuzzFormats[data[0] % 6]);
  viewer.cp.videoOptIn = true;
  const int w = data[1] % 64 + 1, h = data[2] % 64 + 1;
  // An update of 65,535 rectangles, the first one w x h of encoding at the origin.
  std::vector<uint8_t> block = {0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, uint8_t(w), 0, uint8_t(h),
                                uint8_t(uint32_t(encoding) >> 24), uint8_t(uint32_t(encoding) >> 16),
                                uint8_t(uint32_t(encoding) >> 8), uint8_t(encoding)};
  block.insert(block.end(), data + 3, data + size);
  rfbfuzz::ReadEveryMessage<rfb::CMsgReaderV3>(&viewer, block);
  return 0;
}

}  // namespace rectfuzz
