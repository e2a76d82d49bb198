// A server's byte stream as the viewer reads it: messages and FramebufferUpdates with
// Raw, RRE, Hextile and CopyRect rectangles drawn into a 64 x 64 frame buffer. The
// input's first byte picks the client pixel format; the rest is the stream. Every
// failure must be a thrown rdr::Exception, never a write outside the frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rdr/Exception.h"
#include "rdr/FdInStream.h"
#include "rfb/CMsgHandler.h"
#include "rfb/CMsgReader.h"
#include "rfb/PixelBuffer.h"

namespace {

const rfb::PixelFormat kFuzzFormats[6] = {
    rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0),
    rfb::PixelFormat(32, 24, true, true, 255, 255, 255, 16, 8, 0),
    rfb::PixelFormat(16, 16, false, true, 31, 63, 31, 11, 5, 0),
    rfb::PixelFormat(16, 15, true, true, 31, 31, 31, 10, 5, 0),
    rfb::PixelFormat(8, 8, false, true, 7, 7, 3, 0, 3, 6),
    rfb::PixelFormat(8, 8, false, false, 0, 0, 0, 0, 0, 0),
};

class FuzzViewer : public rfb::CMsgHandler {
 public:
  explicit FuzzViewer(const rfb::PixelFormat& pf) : fb(pf, 64, 64) {
    cp.setPF(pf);
    cp.width = 64;
    cp.height = 64;
  }
  // The frame stays 64 x 64: a size change would need the viewer's reallocation.
  void SetDesktopSize(int, int) override {}
  void setColourMapEntries(int, int, rdr::U16*) override {}
  void fillRect(const rfb::Rect& r, rdr::U32 pix) override { fb.fillRect(r, pix); }
  void imageRect(const rfb::Rect& r, void* pixels, const rfb::ImageRectInfo&) override { fb.imageRect(r, pixels); }
  void copyRect(const rfb::Rect& r, int srcX, int srcY) override {
    fb.copyRect(r, rfb::Point(r.tl.x - srcX, r.tl.y - srcY));
  }
  rfb::ManagedPixelBuffer fb;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  FuzzViewer viewer(kFuzzFormats[data[0] % 6]);
  // A copy of the exact length, so that a read past the block is caught.
  const std::vector<uint8_t> block(data + 1, data + size);
  rdr::FdInStream in(-1, -1, 1 << 16);
  in.setBlock(block.data(), block.size());
  rfb::CMsgReaderV3 reader(&viewer, &in);
  try {
    while (in.ptr != in.end) reader.readMsg();
  } catch (const rdr::Exception&) {
  }
  return 0;
}
