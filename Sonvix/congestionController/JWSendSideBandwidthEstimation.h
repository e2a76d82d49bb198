#pragma once
// The sender's loss-based bitrate: raised slowly while the receiver reports little
// loss, cut when it reports much, and capped by the receiver's estimate, the
// delay-based estimate and the configured range. It has no lock and no clock of its
// own: the bitrate controller serialises every call and passes the time in.
#include <cstdint>
#include <deque>
#include <utility>

#include "Sonvix/congestionController/JWDelayBasedBwe.h"

namespace bitrate_controller {

class JWSendSideBandwidthEstimation {
 public:
  static constexpr uint32_t kDefaultMinBitrate = 40000;
  static constexpr uint32_t kDefaultMaxBitrate = 1000000000;

  JWSendSideBandwidthEstimation() = default;
  virtual ~JWSendSideBandwidthEstimation() = default;

  void SetBitrates(int64_t now, uint32_t send, uint32_t minimum, uint32_t maximum);
  void SetMinMaxBitrate(uint32_t minimum, uint32_t maximum);
  // Starts over from this bitrate: forgets the delay-based cap and the minimum history.
  void SetSendBitrate(int64_t now, uint32_t bitrate);
  void CurrentEstimate(uint32_t* bitrate, uint8_t* loss, int64_t* rtt) const;
  uint32_t GetMinBitrate() const { return m_minConfigured; }
  uint32_t GetMaxBitrate() const { return m_maxConfigured; }

  void UpdateReceiverEstimate(int64_t now, uint32_t bitrate);
  // An updated delay-based result caps the bitrate from now on.
  void UpdateDelayBasedEstimate(int64_t now, const JWDelayBasedBwe::Result& result);
  // A receiver report: loss in percent, RTT in ms (0 keeps the last one).
  void UpdateReceiverBlock(uint8_t lossPercent, int64_t rtt, int64_t now);

 private:
  void UpdateEstimate(int64_t now);
  void CapBitrateToThresholds(int64_t now, uint32_t bitrate);

  // (time, bitrate) of the last second, rising from front to back.
  std::deque<std::pair<int64_t, uint32_t>> m_minHistory;
  uint32_t m_currentBitrate = 0;
  uint32_t m_minConfigured = kDefaultMinBitrate;
  uint32_t m_maxConfigured = kDefaultMaxBitrate;
  int64_t m_lastLowBitrateLog = -1;
  bool m_decreasedSinceLastReport = false;
  int64_t m_lastFeedback = -1;
  int64_t m_lastReport = -1;
  uint8_t m_lastLoss = 0;
  int64_t m_lastRtt = 0;
  uint32_t m_receiverEstimate = 0;
  uint32_t m_delayBasedBitrate = 0;
  int64_t m_lastDecrease = 0;
  int64_t m_firstReport = -1;
  float m_lowLossThreshold = 0.02f;
  float m_highLossThreshold = 0.05f;
  uint32_t m_bitrateThreshold = 0;
};

}  // namespace bitrate_controller
