#pragma once
// An output stream into a growing memory block (1024 bytes unless given): it at least
// doubles whenever a write does not fit. Reused by clear().
#include "rdr/OutStream.h"

namespace rdr {

class MemOutStream : public OutStream {
 public:
  explicit MemOutStream(size_t len = 1024);
  ~MemOutStream() override;
  MemOutStream(const MemOutStream&) = delete;
  MemOutStream& operator=(const MemOutStream&) = delete;

  void writeBytes(const void* data, size_t length) override;
  size_t length() override { return size_t(ptr - start); }
  void flush() override {}

  const void* data() const { return start; }
  void clear() { ptr = start; }
  size_t capacity() const { return size_t(end - start); }

  U8* start;

 protected:
  size_t overrun(size_t itemSize, size_t nItems) override;
};

}  // namespace rdr
