/*
 * Arriving bytes collect in one vector, and a read that runs short records in wanted how far from
 * the mark it had to reach, which readyToRetry later compares with what has arrived.
 */
#include "rdr/QueueInStream.h"

#include <algorithm>

#include "rdr/Exception.h"

namespace rdr {

void QueueInStream::append(const void* data, size_t length) {
  // Drop what was read before the mark; keep the rest where rewind can find it.
  const size_t readPos = buf.empty() ? 0 : size_t(ptr - buf.data());
  const size_t keepFrom = std::min(markPos, readPos);
  buf.erase(buf.begin(), buf.begin() + long(keepFrom));
  consumed += keepFrom;
  markPos -= keepFrom;
  const U8* in = static_cast<const U8*>(data);
  buf.insert(buf.end(), in, in + length);
  // The insert may have moved the vector's storage, so both pointers are rebuilt from indexes.
  ptr = buf.data() + (readPos - keepFrom);
  end = buf.data() + buf.size();
}

void QueueInStream::awaitBytes(size_t length) {
  if (avail() >= length) return;
  // With the mark at 10, ptr at 25 and length 100, wanted becomes 115.
  wanted = size_t(ptr - buf.data()) - markPos + length;
  throw EndOfStream();
}

size_t QueueInStream::overrun(size_t itemSize, size_t nItems) {
  const size_t avail = size_t(end - ptr);
  if (avail < itemSize) {
    wanted = size_t(ptr - buf.data()) - markPos + itemSize;
    throw EndOfStream();
  }
  return std::min(nItems, avail / itemSize);
}

}  // namespace rdr
