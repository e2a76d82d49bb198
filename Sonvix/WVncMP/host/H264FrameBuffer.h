#pragma once
// One coded H.264 frame waiting in the host buffer: a growable byte buffer and whether
// the frame is a key frame (parameter sets joined with an IDR picture).
#include <cstdint>

#include "base/WFlexBuffer.h"

namespace vnchost {

class H264FrameBuffer : public WBASELIB::WFlexBuffer {
 public:
  explicit H264FrameBuffer(uint32_t size = 0) : WBASELIB::WFlexBuffer(size) {}
  bool IsKey() const { return m_bKey != 0; }
  void SetKey(bool key) { m_bKey = key ? 1 : 0; }

 private:
  uint8_t m_bKey = 0;
};

}  // namespace vnchost
