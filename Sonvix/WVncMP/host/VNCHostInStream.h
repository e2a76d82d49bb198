#pragma once
// The RFB input of the host and viewer: reads the received message in place, never its
// descriptor. The block given to SetData must stay valid while it is processed.
#include <cstdint>

#include "rdr/FdInStream.h"

namespace vnchost {

class CVNCHostInStream : public rdr::FdInStream {
 public:
  CVNCHostInStream() : rdr::FdInStream(0, -1, 1, false) {}

  void SetData(const uint8_t* data, uint32_t length) {
    m_data = data;
    setBlock(data, length);
  }
  bool HasData() const { return ptr < end; }
  uint32_t Consumed() const { return uint32_t(ptr - m_data); }

 private:
  const uint8_t* m_data = nullptr;
};

}  // namespace vnchost
