#pragma once
// What an input delivers its frames to once the output has booked it. Called with the
// input's lock held: the sink may take its own locks but must not call back into the
// input.
#include <cstdint>

#include "windows/assistant/streammanager/MediaDataDesc.h"

class IPlaySyncTime;

namespace streammanager {

class IInputMediaSink {
 public:
  virtual int32_t OnMediaData(uint32_t inputHandle, const MediaDataDesc& desc, const uint8_t* data,
                              uint32_t length) = 0;
  virtual int32_t SetSyncTime(uint32_t inputHandle, IPlaySyncTime* clock) = 0;

 protected:
  ~IInputMediaSink() = default;
};

}  // namespace streammanager
