#pragma once
// Moves the delay-based target bitrate: it grows (multiplicatively while the link's
// capacity is unknown, additively near it) while the detector reports normal use, backs
// off to 0.85 of the acknowledged throughput on over-use, and holds on under-use. No
// lock: the delay-based estimator's owner serialises the calls.
#include <cstdint>
#include <optional>

#include "Sonvix/congestionController/DelayIncreaseDetectorInterface.h"

namespace bitrate_controller {

struct RateControlInput {
  webrtc::BandwidthUsage state = webrtc::kBwNormal;
  std::optional<uint32_t> throughputBps;
};

class AimdRateControl {
 public:
  AimdRateControl();

  void SetStartBitrate(uint32_t bitrateBps);
  void SetMinBitrate(uint32_t bitrateBps);
  bool ValidEstimate() const { return m_bitrateInitialized; }
  uint32_t LatestEstimate() const { return m_currentBitrateBps; }
  void SetRtt(int64_t rttMs) { m_rttMs = rttMs; }
  // Whether a new decrease may follow the last change already.
  bool TimeToReduceFurther(int64_t nowMs, uint32_t throughputBps) const;
  uint32_t Update(const RateControlInput& input, int64_t nowMs);
  void SetEstimate(uint32_t bitrateBps, int64_t nowMs);
  // How long climbing back by the last decrease takes near the link's capacity.
  int GetExpectedBandwidthPeriodMs() const;
  // bit/s per second: about one packet per frame at 30 frames/s per response time.
  int GetNearMaxIncreaseRateBps() const;

 private:
  enum RateControlState { kRcHold = 0, kRcIncrease = 1, kRcDecrease = 2 };
  enum RateControlRegion { kRcNearMax = 0, kRcMaxUnknown = 2 };

  uint32_t ChangeBitrate(uint32_t bitrateBps, const RateControlInput& input, int64_t nowMs);
  void ChangeState(webrtc::BandwidthUsage usage, int64_t nowMs);
  uint32_t MultiplicativeRateIncrease(int64_t nowMs, int64_t lastMs, uint32_t bitrateBps) const;
  uint32_t AdditiveRateIncrease(int64_t nowMs, int64_t lastMs) const;
  void UpdateMaxThroughputEstimate(float throughputKbps);
  uint32_t ClampBitrate(uint32_t newBitrateBps, uint32_t throughputBps) const;

  uint32_t m_minConfiguredBitrateBps = 10000;
  uint32_t m_maxConfiguredBitrateBps = 30000000;
  uint32_t m_currentBitrateBps = 30000000;
  uint32_t m_latestThroughputBps = 30000000;
  float m_avgMaxBitrateKbps = -1.0f;
  float m_varMaxBitrateKbps = 0.4f;
  RateControlState m_state = kRcHold;
  RateControlRegion m_region = kRcMaxUnknown;
  int64_t m_timeLastBitrateChangeMs = -1;
  int64_t m_timeLastBitrateDecreaseMs = -1;
  int64_t m_timeFirstThroughputEstimateMs = -1;
  bool m_bitrateInitialized = false;
  float m_beta = 0.85f;
  int64_t m_rttMs = 200;
  std::optional<uint32_t> m_lastDecreaseBps;
};

}  // namespace bitrate_controller
