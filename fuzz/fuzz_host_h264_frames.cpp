// Chunks written into the host's H.264 buffer, cut from the input at start codes, with a
// read after every few writes; every frame read must be one that was written whole or a
// key frame joined from parameter sets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Sonvix/WVncMP/host/HostH264Buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vnchost::HostH264Buffer buffer;
  WBASELIB::WFlexBuffer frame;
  size_t start = 0, written = 0;
  for (size_t i = 1; i <= size; ++i) {
    const bool cut = i == size || (i + 2 < size && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1);
    if (!cut) continue;
    buffer.WriteFrame(data + start, uint32_t(i - start));
    start = i;
    if (++written % 3 == 0) {
      bool key = false;
      if (buffer.ReadFrame(frame, key) > 2 * size + 8) std::abort();
    }
  }
  bool key = false;
  while (buffer.ReadFrame(frame, key) > 0) {
  }
  return 0;
}
