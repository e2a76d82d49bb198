#pragma once
// Compresses what is written to it into another output stream. flush() ends each item
// with a full flush, so a reader can inflate every item on its own bytes; the deflate
// state spans the items (one compressed stream per connection).
#include <memory>

#include "rdr/OutStream.h"

typedef struct z_stream_s z_stream;

namespace rdr {

class ZlibOutStream : public OutStream {
 public:
  // bufSize 0: 16384 bytes. The level is zlib's (-1 default, 0 to 9).
  explicit ZlibOutStream(OutStream* os = nullptr, size_t bufSize = 0, int compressLevel = -1);
  ~ZlibOutStream() override;
  ZlibOutStream(const ZlibOutStream&) = delete;
  ZlibOutStream& operator=(const ZlibOutStream&) = delete;

  void setSink(OutStream* os) { underlying = os; }
  size_t length() override { return offset + size_t(ptr - start); }
  void flush() override;

 protected:
  size_t overrun(size_t itemSize, size_t nItems) override;

 private:
  // Runs deflate over the buffered bytes; returns how many it consumed.
  size_t deflateBuffered(int flushMode);

  OutStream* underlying;
  size_t bufSize;
  size_t offset = 0;
  // Input given to deflate since the last full flush.
  bool pending = false;
  std::unique_ptr<z_stream> zs;
  U8* start;
};

}  // namespace rdr
