#pragma once
// Measures the bitrate a probe cluster achieved: its packets' send rate against their
// receive rate. Clusters not heard of for a second are forgotten. No lock: the
// delay-based estimator's owner serialises the calls.
#include <cstdint>
#include <limits>
#include <map>
#include <optional>

#include "Sonvix/congestionController/PacketFeedback.h"

namespace bitrate_controller {

class ProbeClusterEstimator {
 public:
  // A received packet of a probe cluster (its cluster id is not -1).
  void IncomingProbePacketFeedback(const PacketFeedbackEntry& packet);
  // The estimate of the last packet that gave one, in bit/s; cleared by the call.
  std::optional<int> FetchAndResetLastEstimatedBitrateBps();

 private:
  struct Cluster {
    int64_t firstSendMs = std::numeric_limits<int64_t>::max();
    int64_t lastSendMs = 0;
    int64_t firstReceiveMs = std::numeric_limits<int64_t>::max();
    int64_t lastReceiveMs = 0;
    int lastSendBits = 0;
    int firstReceiveBits = 0;
    int totalBits = 0;
    int probeCount = 0;
  };

  std::optional<int> Estimate(const Cluster& cluster, const PacketFeedbackEntry& packet) const;

  std::map<int, Cluster> m_clusters;
  std::optional<int> m_lastEstimateBps;
};

}  // namespace bitrate_controller
