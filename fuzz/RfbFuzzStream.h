#pragma once
// What the RFB fuzz targets share: a viewer that draws every rectangle into a 64 x 64
// frame buffer (and the server's pointer over it at each update's end), and the loop that reads messages from an input until it ends. Every
// failure must be a thrown rdr::Exception, never a read past the input or a write
// outside the frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rdr/Exception.h"
#include "rdr/FdInStream.h"
#include "rfb/CMsgHandler.h"
#include "rfb/ClientCursor.h"
#include "rfb/PixelBuffer.h"

namespace rfbfuzz {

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
  void SetCursor(int w, int h, const rfb::Point& hotspot, void* data, void* mask) override {
    cursor.SetShape(w, h, hotspot, data, mask, cp.pixelFormat.bpp / 8);
  }
  void SetCursorPos(const rfb::Point& pos) override { cursor.SetPosition(pos); }
  void FramebufferUpdateStart() override { cursor.Erase(&fb); }
  void FramebufferUpdateEnd() override { cursor.Draw(&fb); }
  rfb::ManagedPixelBuffer fb;
  rfb::ClientCursor cursor;
};

// Reads messages with a Reader (CMsgReaderV3 or SMsgReaderV3) for handler from bytes
// until they end or a message is refused. bytes is held at its exact length, so that a
// read past it is caught.
template <typename Reader, typename Handler>
void ReadEveryMessage(Handler* handler, const std::vector<uint8_t>& bytes) {
  rdr::FdInStream in(-1, -1, 1 << 16);
  in.setBlock(bytes.data(), bytes.size());
  Reader reader(handler, &in);
  try {
    while (in.ptr != in.end) reader.readMsg();
  } catch (const rdr::Exception&) {
  }
}

}  // namespace rfbfuzz
