#include "Sonvix/congestionController/ProbeClusterEstimator.h"

#include <algorithm>

namespace bitrate_controller {

namespace {

constexpr int64_t kClusterTimeoutMs = 1000;
constexpr int64_t kMaxProbeIntervalMs = 1000;
// A cluster counts once most of it arrived.
constexpr int kMinReceivedProbesPercent = 80;
constexpr int kMinReceivedBytesPercent = 80;
// Received much faster than sent: the packets were queued ahead of the receiver.
constexpr float kMaxReceiveToSendRatio = 2.0f;
// Received clearly slower than sent: the probe hit the capacity, aim a little below it.
constexpr float kCapacityRatio = 0.9f;
constexpr float kTargetUtilization = 0.95f;

}  // namespace

void ProbeClusterEstimator::IncomingProbePacketFeedback(const PacketFeedbackEntry& packet) {
  for (auto it = m_clusters.begin(); it != m_clusters.end();) {
    if (it->second.lastReceiveMs < packet.arrivalTimeMs - kClusterTimeoutMs) {
      it = m_clusters.erase(it);
    } else {
      ++it;
    }
  }
  const int bits = static_cast<int>(packet.payloadSize * 8);
  Cluster& cluster = m_clusters[packet.probeClusterId];
  if (packet.sendTimeMs < cluster.firstSendMs) cluster.firstSendMs = packet.sendTimeMs;
  if (packet.sendTimeMs > cluster.lastSendMs) {
    cluster.lastSendMs = packet.sendTimeMs;
    cluster.lastSendBits = bits;
  }
  if (packet.arrivalTimeMs < cluster.firstReceiveMs) {
    cluster.firstReceiveMs = packet.arrivalTimeMs;
    cluster.firstReceiveBits = bits;
  }
  if (packet.arrivalTimeMs > cluster.lastReceiveMs) cluster.lastReceiveMs = packet.arrivalTimeMs;
  cluster.totalBits += bits;
  cluster.probeCount += 1;

  const std::optional<int> estimate = Estimate(cluster, packet);
  if (estimate) m_lastEstimateBps = estimate;
}

std::optional<int> ProbeClusterEstimator::Estimate(const Cluster& cluster, const PacketFeedbackEntry& packet) const {
  if (cluster.probeCount < packet.probeClusterMinProbes * kMinReceivedProbesPercent / 100 ||
      cluster.totalBits < packet.probeClusterMinBytes * kMinReceivedBytesPercent / 100 * 8) {
    return std::nullopt;
  }
  const int64_t sendIntervalMs = cluster.lastSendMs - cluster.firstSendMs;
  const int64_t receiveIntervalMs = cluster.lastReceiveMs - cluster.firstReceiveMs;
  if (sendIntervalMs <= 0 || sendIntervalMs > kMaxProbeIntervalMs || receiveIntervalMs <= 0 ||
      receiveIntervalMs > kMaxProbeIntervalMs) {
    return std::nullopt;
  }
  // The last packet sent and the first received mark the ends of the intervals; their
  // own bits lie outside them.
  const float sendBps =
      static_cast<float>(cluster.totalBits - cluster.lastSendBits) / static_cast<float>(sendIntervalMs) * 1000.0f;
  const float receiveBps = static_cast<float>(cluster.totalBits - cluster.firstReceiveBits) /
                           static_cast<float>(receiveIntervalMs) * 1000.0f;
  if (receiveBps / sendBps > kMaxReceiveToSendRatio) return std::nullopt;
  float estimateBps = std::min(sendBps, receiveBps);
  if (receiveBps < kCapacityRatio * sendBps) estimateBps = kTargetUtilization * receiveBps;
  return static_cast<int>(estimateBps);
}

std::optional<int> ProbeClusterEstimator::FetchAndResetLastEstimatedBitrateBps() {
  std::optional<int> estimate = m_lastEstimateBps;
  m_lastEstimateBps.reset();
  return estimate;
}

}  // namespace bitrate_controller
