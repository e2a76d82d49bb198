#pragma once
// Sends transparent data on a stream's media session (implemented by the media sender
// and receiver of a transparent-data stream).
#include <cstdint>

#include "base/wtypes.h"

namespace sonvix {

class ITspDataSender {
 public:
  // withTail: the sender appends the tail last received on its session.
  virtual HRESULT SendTspData(const uint8_t* data, uint32_t length, bool withTail) = 0;

 protected:
  ~ITspDataSender() = default;
};

}  // namespace sonvix
