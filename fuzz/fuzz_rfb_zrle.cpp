// The ZRLE decoder fed a server's rectangle (see RfbRectFuzz.h).
#include "fuzz/RfbRectFuzz.h"
#include "rfb/encodings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return rectfuzz::FuzzRect(data, size, rfb::encodingZRLE);
}
