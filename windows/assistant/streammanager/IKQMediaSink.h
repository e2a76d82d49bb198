#pragma once
// What the protocol object of a context hands booked frames to (the context's inputs).
// OnMediaData runs on a channel reader's thread with the protocol object's lock held.
#include <cstdint>

class IPlaySyncTime;

namespace streammanager {

class IKQMediaSink {
 public:
  virtual int32_t OnMediaData(uint8_t mediaKind, const uint8_t* data, uint32_t length, uint16_t sizeLow,
                              uint16_t sizeHigh) = 0;
  // 0, or a failure when clock is null.
  virtual int32_t SetSyncTimer(IPlaySyncTime* clock) = 0;
  virtual int32_t ResetRawFrameCount() = 0;

 protected:
  ~IKQMediaSink() = default;
};

}  // namespace streammanager
