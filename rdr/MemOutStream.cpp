/*
 * Grows by moving the written bytes to a larger block, so a pointer taken from data() or ptr goes
 * stale at a write that does not fit.
 */
#include "rdr/MemOutStream.h"

#include <algorithm>
#include <cstring>

namespace rdr {

MemOutStream::MemOutStream(size_t len) {
  start = new U8[std::max<size_t>(len, 1)];
  ptr = start;
  end = start + std::max<size_t>(len, 1);
}

MemOutStream::~MemOutStream() { delete[] start; }

void MemOutStream::writeBytes(const void* data, size_t length) {
  // An empty write may come with no data at all (an empty vector's).
  if (length == 0) return;
  if (length > size_t(end - ptr)) overrun(length, 1);
  std::memcpy(ptr, data, length);
  ptr += length;
}

size_t MemOutStream::overrun(size_t itemSize, size_t nItems) {
  const size_t used = size_t(ptr - start);
  if (itemSize != 0 && nItems > (SIZE_MAX - used) / itemSize) throw Exception("MemOutStream overrun: too large");
  // With 1000 of 1024 bytes used, 100 more give a block of 2048, while 5000 more give 6000.
  const size_t newLen = std::max(capacity() * 2, used + itemSize * nItems);
  U8* block = new U8[newLen];
  std::memcpy(block, start, used);
  delete[] start;
  start = block;
  ptr = block + used;
  end = block + newLen;
  return nItems;
}

}  // namespace rdr
