// The Video decoder fed a server's rectangle (see RfbRectFuzz.h): the body's length
// against the bytes held, the type byte, and whatever the H.264 decoder makes of the
// payload inside a rectangle of another size.
#include "fuzz/RfbRectFuzz.h"
#include "rfb/encodings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return rectfuzz::FuzzRect(data, size, rfb::encodingVideo);
}
