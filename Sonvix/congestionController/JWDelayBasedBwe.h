#pragma once
// Turns each transport-wide feedback into an updated target bitrate: the acknowledged
// packets go through send-time grouping and the trendline detector, whose state and
// the acknowledged throughput drive the AIMD rate control; probe clusters measure the
// rate they achieved. No lock: the congestion controller calls it under its estimator
// lock.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Sonvix/congestionController/AimdRateControl.h"
#include "Sonvix/congestionController/InterArrival.h"
#include "Sonvix/congestionController/JWTrendlineEstimator.h"
#include "Sonvix/congestionController/PacketFeedback.h"
#include "Sonvix/congestionController/ProbeClusterEstimator.h"

namespace bitrate_controller {

class JWDelayBasedBwe {
 public:
  struct Result {
    bool updated = false;
    bool probe = false;
    uint32_t targetBitrateBps = 0;
    bool recoveredFromOveruse = false;
  };

  static constexpr uint32_t kFixedTargetBps = 10000000;

  JWDelayBasedBwe();
  virtual ~JWDelayBasedBwe() = default;

  // packets: the received records of one feedback, sorted by arrival time.
  Result IncomingPacketFeedbackVector(const std::vector<PacketFeedbackEntry>& packets,
                                      std::optional<uint32_t> ackedBitrateBps, int64_t nowMs);
  void OnRttUpdate(int64_t avgRttMs) { m_rateControl.SetRtt(avgRttMs); }
  void SetStartBitrate(uint32_t bitrateBps) { m_rateControl.SetStartBitrate(bitrateBps); }
  void SetMinBitrate(uint32_t bitrateBps) { m_rateControl.SetMinBitrate(bitrateBps); }
  int GetExpectedBandwidthPeriodMs() const { return m_rateControl.GetExpectedBandwidthPeriodMs(); }
  // Pins the target of every normal-state update at 10,000,000 bit/s.
  void SetFixedDelayBasedTarget(bool fixed) { m_fixedTarget = fixed; }
  webrtc::BandwidthUsage DetectorState() const { return m_detector->State(); }

 private:
  static constexpr int64_t kStreamTimeoutMs = 2000;
  static constexpr int kMaxConsecutiveFailedLookups = 5;

  void IncomingPacketFeedback(const PacketFeedbackEntry& packet, int64_t nowMs);
  Result MaybeUpdateEstimate(std::optional<uint32_t> ackedBitrateBps, bool recoveredFromOveruse, int64_t nowMs);
  bool UpdateEstimate(int64_t nowMs, std::optional<uint32_t> ackedBitrateBps, uint32_t* targetBitrateBps);

  std::unique_ptr<InterArrival> m_interArrival;
  std::unique_ptr<JWTrendlineEstimator> m_detector;
  int64_t m_lastSeenPacketMs = -1;
  bool m_fixedTarget = false;
  AimdRateControl m_rateControl;
  ProbeClusterEstimator m_probeEstimator;
  uint64_t m_trendlineWindowSize = 20;
  double m_trendlineSmoothingCoefficient = 0.85;
  double m_trendlineThresholdGain = 4.0;
  int m_consecutiveDelayedFeedbacks = 0;
};

}  // namespace bitrate_controller
