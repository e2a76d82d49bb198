// A server's byte stream as the viewer reads it: messages and FramebufferUpdates with
// Raw, RRE, Hextile and CopyRect rectangles drawn into a 64 x 64 frame buffer. The
// input's first byte picks the client pixel format; the rest is the stream. Every
// failure must be a thrown rdr::Exception, never a write outside the frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/RfbFuzzStream.h"
#include "rfb/CMsgReader.h"

namespace {

const rfb::PixelFormat kFuzzFormats[6] = {
    rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0),
    rfb::PixelFormat(32, 24, true, true, 255, 255, 255, 16, 8, 0),
    rfb::PixelFormat(16, 16, false, true, 31, 63, 31, 11, 5, 0),
    rfb::PixelFormat(16, 15, true, true, 31, 31, 31, 10, 5, 0),
    rfb::PixelFormat(8, 8, false, true, 7, 7, 3, 0, 3, 6),
    rfb::PixelFormat(8, 8, false, false, 0, 0, 0, 0, 0, 0),
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  rfbfuzz::FuzzViewer viewer(kFuzzFormats[data[0] % 6]);
  rfbfuzz::ReadEveryMessage<rfb::CMsgReaderV3>(&viewer, std::vector<uint8_t>(data + 1, data + size));
  return 0;
}
