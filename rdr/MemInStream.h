#pragma once
// An input stream over a block of memory the caller keeps alive; reading past its end
// throws EndOfStream.
#include "rdr/InStream.h"

namespace rdr {

class MemInStream : public InStream {
 public:
  MemInStream(const void* data, size_t length) : start(static_cast<const U8*>(data)) {
    ptr = start;
    end = start + length;
  }
  size_t pos() override { return size_t(ptr - start); }

 protected:
  size_t overrun(size_t, size_t) override { throw EndOfStream(); }

 private:
  const U8* start;
};

}  // namespace rdr
