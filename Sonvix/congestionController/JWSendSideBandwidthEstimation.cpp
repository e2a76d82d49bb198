/*
 * Reports, receiver estimates and delay-based results all end in one clamping step, the only place
 * that writes the current bitrate. A loss report decides between raising, holding and cutting; the
 * other two inputs store a cap and clamp again. During the start phase the stored caps also serve
 * as targets to jump to. The raise is computed from a short history of minimums, so it depends on
 * elapsed time and not on how often reports arrive.
 */
#include "Sonvix/congestionController/JWSendSideBandwidthEstimation.h"

#include <algorithm>

#include "Sonvix/congestionController/CcLog.h"

namespace bitrate_controller {

namespace {
constexpr int64_t kStartPhaseMs = 2000;
constexpr int64_t kMinHistoryMs = 1000;
constexpr int64_t kReportTimeoutMs = 6000;
constexpr int64_t kDecreaseIntervalMs = 300;
constexpr int64_t kLowBitrateLogPeriodMs = 10000;
}  // namespace

void JWSendSideBandwidthEstimation::SetBitrates(int64_t now, uint32_t send, uint32_t minimum, uint32_t maximum) {
  // The range must be set first, because SetSendBitrate clamps the new bitrate to it.
  SetMinMaxBitrate(minimum, maximum);
  if (send > 0) SetSendBitrate(now, send);
}

void JWSendSideBandwidthEstimation::SetMinMaxBitrate(uint32_t minimum, uint32_t maximum) {
  m_minConfigured = std::max(minimum, kDefaultMinBitrate);
  // A maximum of 0 selects the default, and one below the minimum is lifted to it: 50000 and 30000
  // give 50000 for both. The current bitrate moves into the new range at the next clamping.
  m_maxConfigured = maximum > 0 ? std::max(m_minConfigured, maximum) : kDefaultMaxBitrate;
}

void JWSendSideBandwidthEstimation::SetSendBitrate(int64_t now, uint32_t bitrate) {
  // Cleared before clamping, or the old delay-based cap would hold down the new bitrate. The
  // receiver's estimate still applies.
  m_delayBasedBitrate = 0;
  CapBitrateToThresholds(now, bitrate);
  m_minHistory.clear();
}

void JWSendSideBandwidthEstimation::CurrentEstimate(uint32_t* bitrate, uint8_t* loss, int64_t* rtt) const {
  *bitrate = m_currentBitrate;
  *loss = m_lastLoss;
  *rtt = m_lastRtt;
}

void JWSendSideBandwidthEstimation::UpdateReceiverEstimate(int64_t now, uint32_t bitrate) {
  m_receiverEstimate = bitrate;
  CapBitrateToThresholds(now, m_currentBitrate);
}

void JWSendSideBandwidthEstimation::UpdateDelayBasedEstimate(int64_t now, const JWDelayBasedBwe::Result& result) {
  // A result that is not updated carries no usable target, so the previous cap stays.
  if (!result.updated) return;
  m_delayBasedBitrate = result.targetBitrateBps;
  CapBitrateToThresholds(now, m_currentBitrate);
}

void JWSendSideBandwidthEstimation::UpdateReceiverBlock(uint8_t lossPercent, int64_t rtt, int64_t now) {
  if (rtt > 0) m_lastRtt = rtt;
  m_lastFeedback = now;
  if (m_firstReport == -1) m_firstReport = now;
  m_decreasedSinceLastReport = false;
  // The percentage is one byte of the peer's report; above 100 the cut below would
  // turn negative.
  m_lastLoss = std::min<uint8_t>(lossPercent, 100);
  m_lastReport = now;
  UpdateEstimate(now);
}

void JWSendSideBandwidthEstimation::UpdateEstimate(int64_t now) {
  uint32_t bitrate = m_currentBitrate;
  // While nothing is lost at the start, jump straight to what the receiver or the
  // delay-based estimate already allows instead of climbing 8 % a second.
  if (m_lastLoss == 0 && (m_firstReport == -1 || now - m_firstReport < kStartPhaseMs)) {
    // The larger estimate is requested and the clamping picks the smaller cap: with 300000 now,
    // 2000000 from the receiver and 1500000 delay-based, the bitrate becomes 1500000.
    uint32_t estimate = std::max(m_receiverEstimate, m_currentBitrate);
    estimate = std::max(m_delayBasedBitrate, estimate);
    if (estimate != m_currentBitrate) {
      m_minHistory.clear();
      m_minHistory.emplace_back(now, m_currentBitrate);
      CapBitrateToThresholds(now, estimate);
      return;
    }
  }
  while (!m_minHistory.empty() && now - m_minHistory.front().first >= kMinHistoryMs) m_minHistory.pop_front();
  while (!m_minHistory.empty() && m_minHistory.back().second >= m_currentBitrate) m_minHistory.pop_back();
  // The loops above drop entries that are too old or not below the current bitrate, so the front
  // is the minimum of the last second. This push ensures that front() exists further down.
  m_minHistory.emplace_back(now, m_currentBitrate);

  if (m_lastReport == -1 || now - m_lastReport >= kReportTimeoutMs) {
    CapBitrateToThresholds(now, m_currentBitrate);
    return;
  }
  // The loss is a double, the thresholds single precision: 2 % and 5 % compare as
  // just above and just below them.
  const double loss = m_lastLoss / 100.0;
  // In whole percents, 0 and 1 climb, 2 to 5 hold the bitrate, and 6 or more may cut it.
  if (m_currentBitrate >= m_bitrateThreshold && loss > m_lowLossThreshold) {
    // Cuts are spaced by 300 ms plus the round trip, so that the effect of one can show in the
    // reports before the next.
    if (m_currentBitrate > m_bitrateThreshold && loss > m_highLossThreshold && !m_decreasedSinceLastReport &&
        now - m_lastDecrease >= kDecreaseIntervalMs + m_lastRtt) {
      m_lastDecrease = now;
      m_decreasedSinceLastReport = true;
      // Half the loss is taken off: 50 % loss turns 1000000 into 750000, and 100 % halves the
      // bitrate.
      bitrate = static_cast<uint32_t>((1.0 - 0.5 * loss) * m_currentBitrate);
    }
    CapBitrateToThresholds(now, bitrate);
    return;
  }
  // Low loss: 8 % above the lowest bitrate of the last second, plus 1 kbit/s so a
  // low rate still climbs.
  bitrate = static_cast<uint32_t>(m_minHistory.front().second * 1.08 + 0.5) + 1000;
  // A minimum of 500000 asks for 541000. Further reports within the same second start from the
  // same minimum, so the 8 % does not compound with each report.
  CapBitrateToThresholds(now, bitrate);
}

void JWSendSideBandwidthEstimation::CapBitrateToThresholds(int64_t now, uint32_t bitrate) {
  if (m_receiverEstimate > 0 && bitrate > m_receiverEstimate) bitrate = m_receiverEstimate;
  if (m_delayBasedBitrate > 0 && bitrate > m_delayBasedBitrate) bitrate = m_delayBasedBitrate;
  if (bitrate > m_maxConfigured) bitrate = m_maxConfigured;
  if (bitrate < m_minConfigured) {
    if (m_lastLowBitrateLog == -1 || now - m_lastLowBitrateLog > kLowBitrateLogPeriodMs) {
      CC_LOG(CC_LOG_ERROR, "Estimated available bandwidth %d kbps is below configured min bitrate %d kbps",
            static_cast<int>(bitrate / 1000), static_cast<int>(m_minConfigured / 1000));
      m_lastLowBitrateLog = now;
    }
    // Applied last, so the configured minimum wins over both estimates: a receiver estimate of
    // 20000 with a minimum of 40000 yields 40000.
    bitrate = m_minConfigured;
  }
  m_currentBitrate = bitrate;
}

}  // namespace bitrate_controller
