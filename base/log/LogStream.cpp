#include "base/log/LogStream.h"

namespace Corvalink {

LogStreamBuf::LogStreamBuf(char* buffer, int capacity) { setp(buffer, buffer + capacity); }

LogStreamBuf::int_type LogStreamBuf::overflow(int_type c) {
  // Dropped, but reported as written so the stream stays good.
  return traits_type::not_eof(c);
}

LogStream::LogStream(char* buffer, int capacity) : std::ostream(nullptr), m_buf(buffer, capacity) {
  rdbuf(&m_buf);
  fill('0');
}

}  // namespace Corvalink
