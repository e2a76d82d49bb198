// A peer's RFB bytes as the host and viewer read them: a received block handed to the
// block-pointing input stream, then big-endian items, strings, skips and a pixel format
// read from it as the input's first bytes choose. Running out of block ends in
// EndOfStream; nothing may read past the block.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rdr/Exception.h"
#include "rdr/FdInStream.h"
#include "rfb/PixelFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t ops = data[0] % 16;
  if (size < 1 + ops) return 0;
  // A copy of the exact length, so that a read past the block is caught.
  const std::vector<uint8_t> block(data + 1 + ops, data + size);
  rdr::FdInStream in(0, -1, 1 + data[0] / 64, false);
  in.setBlock(block.data(), block.size());
  try {
    for (size_t i = 0; i < ops; ++i) {
      switch (data[1 + i] % 7) {
        case 0: in.readUInt8(); break;
        case 1: in.readUInt16(); break;
        case 2: in.readUInt32(); break;
        case 3: delete[] in.readString(); break;
        case 4: in.skip(data[1 + i] / 7); break;
        case 5: {
          rfb::PixelFormat pf;
          pf.Read(&in);
          char text[64];
          pf.Print(text, int(sizeof(text)));
          break;
        }
        default: {
          uint8_t out[300];
          in.readBytes(out, data[1 + i] % sizeof(out));
          break;
        }
      }
      if (in.ptr > in.end) __builtin_trap();
    }
  } catch (const rdr::Exception&) {
  }
  return 0;
}
