#pragma once
// The throughput a transport-wide feedback acknowledged: feeds the arrival time and size
// of every acknowledged packet that was sent into a bitrate estimator. No lock: the
// congestion controller serialises the calls.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Sonvix/congestionController/JWBitrateEstimator.h"
#include "Sonvix/congestionController/PacketFeedback.h"

namespace bitrate_controller {

class AckedBitrateTracker {
 public:
  AckedBitrateTracker();

  void IncomingPacketFeedbackVector(const std::vector<PacketFeedbackEntry>& packets);
  // bit/s; absent while the estimator has none.
  std::optional<uint32_t> Bitrate();

 private:
  std::unique_ptr<JWBitrateEstimator> m_estimator;
};

}  // namespace bitrate_controller
