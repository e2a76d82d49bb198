// Compressed RFB items from a peer: the input is split into items by its first bytes,
// each item inflated through one ZlibInStream (its state spans the items) and then
// reset. Bad data and truncated items end in an exception, never a read past the
// buffers or a wait.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rdr/Exception.h"
#include "rdr/FdInStream.h"
#include "rdr/ZlibInStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t items = 1 + data[0] % 4;
  const size_t readSize = 1 + data[1];
  const std::vector<uint8_t> block(data + 2, data + size);
  rdr::FdInStream source(0, -1, 1, false);
  source.setBlock(block.data(), block.size());
  rdr::ZlibInStream zin(512);
  const size_t itemLength = block.size() / items + 1;
  try {
    for (size_t i = 0; i < items; ++i) {
      // The last item may claim more bytes than the block holds.
      zin.setSource(&source, itemLength);
      uint8_t out[256];
      zin.readBytes(out, readSize % sizeof(out));
      zin.readUInt32();
      zin.reset();
    }
  } catch (const rdr::Exception&) {
  }
  return 0;
}
