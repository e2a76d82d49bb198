#pragma once
// The output stream of one record: writes into a fixed buffer and silently drops what
// does not fit, never entering a failed state. Used by the record's thread only.
#include <ostream>
#include <streambuf>

namespace Corvalink {

class LogStreamBuf : public std::streambuf {
 public:
  LogStreamBuf(char* buffer, int capacity);
  // Characters stored so far.
  int GetLength() const { return int(pptr() - pbase()); }
  // Counts n characters already placed in the buffer behind the put pointer.
  void Advance(int n) { pbump(n); }

 protected:
  int_type overflow(int_type c) override;
};

class LogStream : public std::ostream {
 public:
  LogStream(char* buffer, int capacity);
  LogStreamBuf* GetBuf() { return &m_buf; }

 private:
  LogStreamBuf m_buf;
};

}  // namespace Corvalink
