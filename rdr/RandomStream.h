#pragma once
// An endless stream of random bytes from the kernel (VncAuth challenges and the like).
// A failing source throws; there is no weaker fallback.
#include "rdr/InStream.h"

namespace rdr {

class RandomStream : public InStream {
 public:
  RandomStream();
  ~RandomStream() override;
  RandomStream(const RandomStream&) = delete;
  RandomStream& operator=(const RandomStream&) = delete;

  size_t pos() override { return offset + size_t(ptr - start); }

 protected:
  size_t overrun(size_t itemSize, size_t nItems) override;

 private:
  static constexpr size_t kBufSize = 256;
  size_t offset = 0;
  U8* start;
};

}  // namespace rdr
