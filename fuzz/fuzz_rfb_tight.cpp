// The Tight decoder fed a server's rectangle (see RfbRectFuzz.h): its inflate streams
// carry over from rectangle to rectangle, and JPEG pictures of any size arrive.
#include "fuzz/RfbRectFuzz.h"
#include "rfb/encodings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return rectfuzz::FuzzRect(data, size, rfb::encodingTight);
}
