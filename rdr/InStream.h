#pragma once
// An input byte stream of the RFB core: bytes are handed out between ptr and end, and
// overrun refills the buffer when a reader needs more. Multi-byte values are
// big-endian. A stream belongs to the thread of its connection.
//
// No reader ever reads past end: when a refill finds no more input, EndOfStream is
// thrown instead.
#include <cstddef>

#include "rdr/Exception.h"
#include "rdr/types.h"

namespace rdr {

class InStream {
 public:
  // Longest string readString accepts.
  static constexpr U32 maxStringLength = 65535;

  virtual ~InStream() = default;

  // How many of nItems items of itemSize bytes are buffered: all of them, or the whole
  // items buffered, or (when not even one is) what the refill makes available. Never 0.
  size_t check(size_t itemSize, size_t nItems = 1) {
    const size_t avail = size_t(end - ptr);
    if (itemSize > avail) return checkedOverrun(itemSize, nItems);
    if (nItems > avail / itemSize) return avail / itemSize;
    return nItems;
  }

  U8 readUInt8() { check(1); return *ptr++; }
  U16 readUInt16() {
    check(2);
    const U16 v = U16((ptr[0] << 8) | ptr[1]);
    ptr += 2;
    return v;
  }
  U32 readUInt32() {
    check(4);
    const U32 v = (U32(ptr[0]) << 24) | (U32(ptr[1]) << 16) | (U32(ptr[2]) << 8) | U32(ptr[3]);
    ptr += 4;
    return v;
  }
  S8 readSInt8() { return S8(readUInt8()); }
  S16 readSInt16() { return S16(readUInt16()); }
  S32 readSInt32() { return S32(readUInt32()); }

  void skip(size_t bytes) {
    while (bytes > 0) {
      const size_t n = check(1, bytes);
      ptr += n;
      bytes -= n;
    }
  }

  // A U32 length and that many bytes, as a new zero-terminated array the caller frees
  // with delete[]. Longer than maxStringLength: Exception "InStream max string length
  // exceeded".
  char* readString();

  virtual void readBytes(void* data, size_t length);
  // The message being read needs `length` more bytes from ptr. A stream that gathers
  // arrivals (QueueInStream) throws EndOfStream here until all of them are in, so a
  // message that trickles in is parsed once, not again with each part; others read on.
  virtual void awaitBytes(size_t length) { (void)length; }
  // The stream offset of ptr.
  virtual size_t pos() = 0;

  const U8* ptr = nullptr;
  const U8* end = nullptr;

 protected:
  // Refills so that at least one item of itemSize bytes is buffered; returns how many
  // of nItems now are. Throws EndOfStream when no input is left.
  virtual size_t overrun(size_t itemSize, size_t nItems) = 0;

 private:
  size_t checkedOverrun(size_t itemSize, size_t nItems);
};

}  // namespace rdr
