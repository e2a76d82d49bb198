#pragma once
// An input stream over bytes that arrive in chunks (from a socket or a test). An item
// that runs past the bytes received so far throws EndOfStream; the driver can then
// rewind to the start of the message it began (mark/rewind) and try again once more
// bytes are appended. Belongs to one thread.
#include <vector>

#include "rdr/InStream.h"

namespace rdr {

class QueueInStream : public InStream {
 public:
  QueueInStream() = default;
  QueueInStream(const QueueInStream&) = delete;
  QueueInStream& operator=(const QueueInStream&) = delete;

  void append(const void* data, size_t length);
  size_t avail() const { return size_t(end - ptr); }
  // Remembers the read position; rewind returns to it.
  void mark() { markPos = size_t(ptr - buf.data()); }
  void rewind() { ptr = buf.data() + markPos; }
  size_t pos() override { return consumed + size_t(ptr - buf.data()); }

 protected:
  size_t overrun(size_t itemSize, size_t nItems) override;

 private:
  std::vector<U8> buf;
  size_t consumed = 0;
  size_t markPos = 0;
};

}  // namespace rdr
