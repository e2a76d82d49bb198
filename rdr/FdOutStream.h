#pragma once
// An output stream onto a descriptor. Writes wait for the descriptor with poll() up to
// the time-out (-1: no limit) and go out with SIGPIPE ignored, so a closed peer is a
// SystemException, not the end of the process. flush() writes what is buffered;
// the destructor drops what was not flushed.
#include "rdr/OutStream.h"

namespace rdr {

class FdOutStream : public OutStream {
 public:
  // bufSize 0: 16384 bytes.
  explicit FdOutStream(int fd, int timeoutms = -1, size_t bufSize = 0);
  ~FdOutStream() override;
  FdOutStream(const FdOutStream&) = delete;
  FdOutStream& operator=(const FdOutStream&) = delete;

  void setTimeout(int timeoutms) { timeout = timeoutms; }
  int getFd() const { return fd; }
  void writeBytes(const void* data, size_t length) override;
  size_t length() override { return offset + size_t(ptr - start); }
  void flush() override;

 protected:
  size_t overrun(size_t itemSize, size_t nItems) override;

 private:
  // Writes some of the bytes once the descriptor takes them; how many were written.
  size_t writeWithTimeout(const void* data, size_t length);

  int fd;
  int timeout;
  size_t bufSize;
  size_t offset = 0;
  U8* start;
};

}  // namespace rdr
