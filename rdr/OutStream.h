#pragma once
// An output byte stream of the RFB core: bytes are written between ptr and end, and
// overrun makes room when a writer needs more. Multi-byte values are big-endian. A
// stream belongs to the thread of its connection.
#include <cstddef>
#include <cstring>

#include "rdr/Exception.h"
#include "rdr/types.h"

namespace rdr {

class OutStream {
 public:
  virtual ~OutStream() = default;

  // How many of nItems items of itemSize bytes fit: all, the whole items that fit, or
  // (when not even one does) what overrun makes room for.
  size_t check(size_t itemSize, size_t nItems = 1) {
    const size_t avail = size_t(end - ptr);
    if (itemSize > avail) return overrun(itemSize, nItems);
    if (nItems > avail / itemSize) return avail / itemSize;
    return nItems;
  }

  void writeUInt8(U8 v) {
    check(1);
    *ptr++ = v;
  }
  void writeUInt16(U16 v) {
    check(2);
    *ptr++ = U8(v >> 8);
    *ptr++ = U8(v);
  }
  void writeUInt32(U32 v) {
    check(4);
    *ptr++ = U8(v >> 24);
    *ptr++ = U8(v >> 16);
    *ptr++ = U8(v >> 8);
    *ptr++ = U8(v);
  }
  void writeSInt8(S8 v) { writeUInt8(U8(v)); }
  void writeSInt16(S16 v) { writeUInt16(U16(v)); }
  void writeSInt32(S32 v) { writeUInt32(U32(v)); }

  // bytes zero bytes.
  void pad(size_t bytes) {
    while (bytes > 0) {
      const size_t n = check(1, bytes);
      std::memset(ptr, 0, n);
      ptr += n;
      bytes -= n;
    }
  }
  // Moves ptr on by bytes without writing them.
  void skip(size_t bytes) {
    while (bytes > 0) {
      const size_t n = check(1, bytes);
      ptr += n;
      bytes -= n;
    }
  }

  virtual void writeBytes(const void* data, size_t length) {
    const U8* in = static_cast<const U8*>(data);
    while (length > 0) {
      const size_t n = check(1, length);
      std::memcpy(ptr, in, n);
      ptr += n;
      in += n;
      length -= n;
    }
  }
  // Bytes written so far.
  virtual size_t length() = 0;
  virtual void flush() {}

  U8* ptr = nullptr;
  U8* end = nullptr;

 protected:
  // Makes room for at least one item of itemSize bytes; returns how many of nItems fit.
  virtual size_t overrun(size_t itemSize, size_t nItems) = 0;
};

}  // namespace rdr
