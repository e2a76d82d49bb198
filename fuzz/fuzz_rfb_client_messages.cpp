// A client's byte stream as the server reads it: every pixel format, encodings list,
// update request, key, pointer and cut text a client may send. A new pixel format sets
// up the translation again; each update request is answered with the client's preferred
// encoding (Raw, RRE or Hextile) from a 40 x 24 frame buffer. The input's first byte
// picks the server's format; the rest is the stream. Every failure must be a thrown
// rdr::Exception, never a read or write outside a table or buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/RfbFuzzStream.h"
#include "rdr/MemOutStream.h"
#include "rfb/ColourMap.h"
#include "rfb/PixelBuffer.h"
#include "rfb/SMsgHandler.h"
#include "rfb/SMsgReader.h"
#include "rfb/SMsgWriterV3.h"
#include "rfb/TransImageGetter.h"

namespace {

struct ServerFormat {
  rfb::PixelFormat pf;
  bool economic;
};

const ServerFormat kServerFormats[4] = {
    {rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0), false},
    {rfb::PixelFormat(16, 16, false, true, 31, 63, 31, 11, 5, 0), false},
    {rfb::PixelFormat(16, 16, false, true, 31, 63, 31, 11, 5, 0), true},
    {rfb::PixelFormat(8, 8, false, false, 0, 0, 0, 0, 0, 0), false},
};

class FuzzMap : public rfb::ColourMap {
 public:
  void lookup(int i, int* r, int* g, int* b) override {
    *r = i * 257;
    *g = (i * 91 % 256) * 257;
    *b = (255 - i) * 257;
  }
};

class FuzzServer : public rfb::SMsgHandler {
 public:
  FuzzServer(const ServerFormat& f) : fb(f.pf, 40, 24), tig(f.economic), writer(&cp, &out) {
    if (!f.pf.trueColour) fb.setColourMap(&map, false);
    int stride = 0;
    uint8_t* p = fb.getPixelsRW(fb.getRect(), &stride);
    for (size_t i = 0; i < size_t(40 * 24 * fb.bytesPerPixel()); ++i) p[i] = uint8_t((i / 7) * 37);
    cp.width = 40;
    cp.height = 24;
    cp.setPF(f.pf);
    tig.init(&fb, cp.pixelFormat);
  }
  void SetPixelFormat(const rfb::PixelFormat& pf) override {
    rfb::SMsgHandler::SetPixelFormat(pf);
    tig.init(&fb, cp.pixelFormat, &writer);
  }
  void FramebufferUpdateRequest(const rfb::Rect& r, bool) override {
    const rfb::Rect clipped = r.intersect(fb.getRect());
    if (clipped.is_empty()) return;
    out.clear();
    writer.writeFramebufferUpdateStart(1);
    rfb::Rect actual;
    writer.writeRect(clipped, &tig, &actual);
    writer.writeFramebufferUpdateEnd();
  }

  FuzzMap map;
  rfb::ManagedPixelBuffer fb;
  rfb::TransImageGetter tig;
  rdr::MemOutStream out;
  rfb::SMsgWriterV3 writer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  FuzzServer server(kServerFormats[data[0] % 4]);
  rfbfuzz::ReadEveryMessage<rfb::SMsgReaderV3>(&server, std::vector<uint8_t>(data + 1, data + size));
  return 0;
}
