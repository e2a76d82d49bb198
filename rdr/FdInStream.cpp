#include "rdr/FdInStream.h"

#include <unistd.h>

namespace rdr {

namespace {
constexpr size_t kDefaultFdInBuf = 8192;
}

FdInStream::FdInStream(int fd_, int timeoutms, size_t bufSize_, bool closeWhenDone_)
    : fd(fd_), closeWhenDone(closeWhenDone_), timeout(timeoutms), bufSize(bufSize_ ? bufSize_ : kDefaultFdInBuf) {
  start = new U8[bufSize];
  ptr = end = blockStart = start;
}

FdInStream::~FdInStream() {
  delete[] start;
  if (closeWhenDone) close(fd);
}

void FdInStream::setBlock(const void* data, size_t length) {
  offset += size_t(ptr - blockStart);
  blockStart = ptr = static_cast<const U8*>(data);
  end = ptr + length;
}

size_t FdInStream::overrun(size_t itemSize, size_t) {
  if (itemSize > bufSize) throw Exception("FdInStream overrun: max itemSize exceeded");
  // The block is all there is: the rest of the item never comes.
  throw EndOfStream();
}

}  // namespace rdr
