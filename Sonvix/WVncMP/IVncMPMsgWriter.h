#pragma once
// How the processor sends through its owner's media session.
#include <cstdint>

namespace vncmp {

// SendData's answer when the session's send window is full: nothing was taken; the owner
// flushes the processor's queue when the session can send again.
inline constexpr int32_t kSendWindowFull = int32_t(0x8000000A);

class IVncMPMsgWriter {
 public:
  virtual ~IVncMPMsgWriter() = default;
  // 0 sent, kSendWindowFull not now, any other negative value an error.
  virtual int32_t SendData(const uint8_t* data, uint32_t length) = 0;
  // Viewer only; each answers whether a data sink heard it.
  virtual bool OnKeyFrameArrived() = 0;
  virtual bool OnFirstFrameDrawn() = 0;
};

}  // namespace vncmp
