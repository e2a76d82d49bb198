/*
 * Turns transport feedback into a throughput reading: entries pass in vector order to one
 * estimator, whose zero reading becomes an empty optional.
 */
#include "Sonvix/congestionController/AckedBitrateTracker.h"

namespace bitrate_controller {

AckedBitrateTracker::AckedBitrateTracker() : m_estimator(std::make_unique<JWBitrateEstimator>()) {}

void AckedBitrateTracker::IncomingPacketFeedbackVector(const std::vector<PacketFeedbackEntry>& packets) {
  for (const PacketFeedbackEntry& packet : packets) {
    if (packet.sendTimeMs == PacketFeedbackEntry::kNoSendTime) continue;
    m_estimator->Update(packet.arrivalTimeMs, static_cast<int>(packet.payloadSize));
  }
}

std::optional<uint32_t> AckedBitrateTracker::Bitrate() {
  const uint32_t bitrate = m_estimator->BitrateEstimate();
  // Zero stands for no estimate, so callers never receive 0 as a rate.
  if (bitrate == 0) return std::nullopt;
  return bitrate;
}

}  // namespace bitrate_controller
