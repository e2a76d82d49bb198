#pragma once
// What a delay-gradient detector tells the rate control: whether the path's queue is
// steady (normal), draining (underusing) or building up (overusing).
#include <cstdint>

namespace webrtc {

enum BandwidthUsage : int { kBwNormal = 0, kBwUnderusing = 1, kBwOverusing = 2 };

class DelayIncreaseDetectorInterface {
 public:
  virtual ~DelayIncreaseDetectorInterface() = default;
  // One completed packet group: when it arrived and how far its arrival and send times
  // lie from the group before.
  virtual void Update(int64_t arrivalTimeMs, double receiveDeltaMs, double sendDeltaMs) = 0;
  virtual BandwidthUsage State() const = 0;
};

}  // namespace webrtc
