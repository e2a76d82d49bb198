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
  void mark() {
    markPos = size_t(ptr - buf.data());
    wanted = 0;
  }
  void rewind() { ptr = buf.data() + markPos; }
  // Whether the bytes from the mark now reach as far as the attempt that last ran out
  // (a whole item, or a whole message announced with awaitBytes): before that, reading
  // the message again would only run out at the same place.
  bool readyToRetry() const { return buf.size() - markPos >= wanted; }
  void awaitBytes(size_t length) override;
  size_t pos() override { return consumed + size_t(ptr - buf.data()); }

 protected:
  size_t overrun(size_t itemSize, size_t nItems) override;

 private:
  // Bytes from the mark the last attempt needed; 0 after a mark.
  size_t wanted = 0;
  std::vector<U8> buf;
  size_t consumed = 0;
  size_t markPos = 0;
};

}  // namespace rdr
