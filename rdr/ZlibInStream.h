#pragma once
// Inflates the compressed bytes of one item after another from a source stream. The
// inflate state spans the items; setSource names the source and how many compressed
// bytes belong to the current item, and reset consumes what is left of them.
//
// The source's bytes may run out: a read that needs more than the item's bytes give,
// or than the source holds, throws EndOfStream and never waits.
#include <memory>

#include "rdr/InStream.h"

typedef struct z_stream_s z_stream;

namespace rdr {

class ZlibInStream : public InStream {
 public:
  // bufSize 0: 16384 bytes.
  explicit ZlibInStream(size_t bufSize = 0);
  ~ZlibInStream() override;
  ZlibInStream(const ZlibInStream&) = delete;
  ZlibInStream& operator=(const ZlibInStream&) = delete;

  void setSource(InStream* is, size_t bytesIn);
  // Inflates and drops the rest of the item, then forgets the source.
  void reset();
  size_t pos() override { return offset + size_t(ptr - start); }
  size_t compressedLeft = 0;

 protected:
  size_t overrun(size_t itemSize, size_t nItems) override;

 private:
  // One inflate step over the source's buffered bytes of the item; false when no
  // compressed byte of the item is left.
  bool decompress();

  InStream* underlying = nullptr;
  size_t bufSize;
  size_t offset = 0;
  bool streamEnded = false;
  std::unique_ptr<z_stream> zs;
  U8* start;
};

}  // namespace rdr
