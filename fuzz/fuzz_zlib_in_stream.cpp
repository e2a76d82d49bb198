// Compressed RFB items from a peer. The first byte chooses the form:
// - raw: the input is split into items, each inflated through one ZlibInStream (its
//   state spans the items) and then reset;
// - compressed: the input's bytes are compressed as items through a ZlibOutStream with
//   a small buffer, then either read back whole (they must come out byte-exactly) or
//   cut short and with one byte changed, and read as a peer's bytes.
// Bad data and truncated items end in an exception, never a read past the buffers or
// a wait.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "rdr/Exception.h"
#include "rdr/FdInStream.h"
#include "rdr/MemOutStream.h"
#include "rdr/ZlibInStream.h"
#include "rdr/ZlibOutStream.h"

namespace {

void ReadRaw(const uint8_t* data, size_t size) {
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
}

void ReadCompressed(const uint8_t* data, size_t size) {
  const size_t items = 1 + data[0] % 4;
  const bool damage = (data[0] & 0x40) != 0;
  const size_t cut = data[1];
  const size_t flipAt = data[2];
  const uint8_t* payload = data + 3;
  const size_t payloadSize = size - 3;
  const size_t itemSize = payloadSize / items;

  rdr::MemOutStream sink;
  std::vector<size_t> ends;
  {
    rdr::ZlibOutStream zout(&sink, 16 + data[1] % 64, data[2] % 10);
    for (size_t i = 0; i < items; ++i) {
      const size_t from = i * itemSize, to = i + 1 == items ? payloadSize : from + itemSize;
      zout.writeBytes(payload + from, to - from);
      zout.flush();
      ends.push_back(sink.length());
    }
  }
  std::vector<uint8_t> compressed(static_cast<const uint8_t*>(sink.data()),
                                  static_cast<const uint8_t*>(sink.data()) + sink.length());
  if (damage) {
    if (!compressed.empty()) compressed[flipAt % compressed.size()] ^= uint8_t(1 + data[1]);
    if (cut < compressed.size()) compressed.resize(compressed.size() - cut);
  }

  rdr::FdInStream source(0, -1, 1, false);
  source.setBlock(compressed.data(), compressed.size());
  rdr::ZlibInStream zin(64 + data[2]);
  try {
    size_t start = 0;
    for (size_t i = 0; i < items; ++i) {
      zin.setSource(&source, ends[i] - start);
      const size_t from = i * itemSize, to = i + 1 == items ? payloadSize : from + itemSize;
      std::vector<uint8_t> got(to - from);
      zin.readBytes(got.data(), got.size());
      zin.reset();
      if (!damage && !got.empty() && std::memcmp(got.data(), payload + from, got.size()) != 0) __builtin_trap();
      start = ends[i];
    }
  } catch (const rdr::Exception&) {
    // Whole, untouched items must never fail.
    if (!damage) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  if (data[0] & 0x80) {
    ReadCompressed(data, size);
  } else {
    ReadRaw(data, size);
  }
  return 0;
}
