#pragma once
// The input stream of the screen-share host and viewer: it hands out the bytes of the
// block it was last pointed at (setBlock) and never reads its descriptor. An item that
// runs past the block throws EndOfStream (or, when it is larger than the stream's own
// buffer, Exception "FdInStream overrun: max itemSize exceeded").
#include "rdr/InStream.h"

namespace rdr {

class FdInStream : public InStream {
 public:
  // bufSize 0: 8192 bytes. closeWhenDone closes fd in the destructor.
  explicit FdInStream(int fd, int timeoutms = -1, size_t bufSize = 0, bool closeWhenDone = false);
  ~FdInStream() override;
  FdInStream(const FdInStream&) = delete;
  FdInStream& operator=(const FdInStream&) = delete;

  // Hands out the length bytes at data next; the block must outlive its reading.
  void setBlock(const void* data, size_t length);
  void setTimeout(int timeoutms) { timeout = timeoutms; }
  int getFd() const { return fd; }
  size_t pos() override { return offset + size_t(ptr - blockStart); }

 protected:
  size_t overrun(size_t itemSize, size_t nItems) override;

 private:
  int fd;
  bool closeWhenDone;
  int timeout;
  size_t bufSize;
  size_t offset = 0;
  U8* start;
  const U8* blockStart;
};

}  // namespace rdr
