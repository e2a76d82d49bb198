#pragma once
// One decoder fed a server's rectangle: the input's first byte picks the client pixel
// format, the next two the rectangle's width and height (1..64) in a 64 x 64 frame, and
// the rest is its body (and, read as further rectangles of the same update, whatever
// follows it). Every failure must be a thrown rdr::Exception, never a write outside the
// frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rdr/Exception.h"
#include "rdr/FdInStream.h"
#include "rfb/CMsgHandler.h"
#include "rfb/CMsgReader.h"
#include "rfb/PixelBuffer.h"

namespace rectfuzz {

inline const rfb::PixelFormat kRectFuzzFormats[6] = {
    rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0),
    rfb::PixelFormat(32, 24, true, true, 255, 255, 255, 16, 8, 0),
    rfb::PixelFormat(32, 30, false, true, 1023, 1023, 1023, 0, 10, 20),
    rfb::PixelFormat(16, 16, false, true, 31, 63, 31, 11, 5, 0),
    rfb::PixelFormat(16, 15, false, true, 31, 31, 31, 10, 5, 0),
    rfb::PixelFormat(8, 8, false, true, 7, 7, 3, 0, 3, 6),
};

class RectFuzzViewer : public rfb::CMsgHandler {
 public:
  explicit RectFuzzViewer(const rfb::PixelFormat& pf) : fb(pf, 64, 64) {
    cp.setPF(pf);
    cp.width = 64;
    cp.height = 64;
    cp.videoOptIn = true;
  }
  void SetDesktopSize(int, int) override {}
  void setColourMapEntries(int, int, rdr::U16*) override {}
  void fillRect(const rfb::Rect& r, rdr::U32 pix) override { fb.fillRect(r, pix); }
  void imageRect(const rfb::Rect& r, void* pixels, const rfb::ImageRectInfo&) override { fb.imageRect(r, pixels); }
  void copyRect(const rfb::Rect& r, int srcX, int srcY) override {
    fb.copyRect(r, rfb::Point(r.tl.x - srcX, r.tl.y - srcY));
  }
  rfb::ManagedPixelBuffer fb;
};

inline int FuzzRect(const uint8_t* data, size_t size, int encoding) {
  if (size < 3) return 0;
  RectFuzzViewer viewer(kRectFuzzFormats[data[0] % 6]);
  const int w = data[1] % 64 + 1, h = data[2] % 64 + 1;
  // An update of 65,535 rectangles, the first one w x h of encoding at the origin.
  std::vector<uint8_t> block = {0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, uint8_t(w), 0, uint8_t(h),
                                uint8_t(uint32_t(encoding) >> 24), uint8_t(uint32_t(encoding) >> 16),
                                uint8_t(uint32_t(encoding) >> 8), uint8_t(encoding)};
  block.insert(block.end(), data + 3, data + size);
  rdr::FdInStream in(-1, -1, 1 << 16);
  in.setBlock(block.data(), block.size());
  rfb::CMsgReaderV3 reader(&viewer, &in);
  try {
    while (in.ptr != in.end) reader.readMsg();
  } catch (const rdr::Exception&) {
  }
  return 0;
}

}  // namespace rectfuzz
