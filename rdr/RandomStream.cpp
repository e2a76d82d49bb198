/*
 * Serves random bytes from a small block that starts out empty, so the first read already goes
 * through overrun, which tops the block up.
 */
#include "rdr/RandomStream.h"

#include <cerrno>
#include <cstring>

#include "platform/random.h"

namespace rdr {

RandomStream::RandomStream() {
  start = new U8[kBufSize];
  ptr = end = start;
}

RandomStream::~RandomStream() { delete[] start; }

size_t RandomStream::overrun(size_t itemSize, size_t nItems) {
  if (itemSize > kBufSize) throw Exception("RandomStream overrun: max itemSize exceeded");
  const size_t unread = size_t(end - ptr);
  // Unread bytes move to the front and are handed out first; offset grows by what was read, so
  // pos() does not jump.
  if (unread > 0) std::memmove(start, ptr, unread);
  offset += size_t(ptr - start);
  ptr = start;
  U8* const fill = start + unread;
  if (!platform::RandomBytes(fill, kBufSize - unread)) throw SystemException("reading random bytes failed", errno);
  end = start + kBufSize;
  const size_t fit = kBufSize / itemSize;
  return nItems < fit ? nItems : fit;
}

}  // namespace rdr
