/*
 * Send times become 32-bit ticks, ticks become deltas between packet groups, and those deltas move
 * the detector; one rate decision follows after the whole feedback has been consumed. Packets of a
 * probe cluster also feed a second estimator, whose result is fetched once per decision. Grouping
 * and detector are replaced together on the first usable packet and after a silence, so that
 * neither works on the other's old groups. The rate control outlives such a restart and keeps its
 * estimate.
 */
#include "Sonvix/congestionController/JWDelayBasedBwe.h"

#include "Sonvix/congestionController/CcLog.h"

namespace bitrate_controller {

namespace {

// The send time in the 24-bit abs-send-time form (6.18 fixed-point seconds), shifted into
// the top of 32 bits so that the grouping's differences wrap like the clock.
uint32_t AbsSendTimeTicks(int64_t sendTimeMs) {
  constexpr int kAbsSendTimeFractionBits = 18;
  constexpr int kInterArrivalShift = 8;
  // Adding 500 rounds to the nearest unit: 1000 ms gives 262144, which the shift by 8 turns into
  // 67108864, or 2^26. The cast keeps the low 32 bits, so the ticks wrap every 64 s of send time.
  const int64_t absSendTime = ((sendTimeMs << kAbsSendTimeFractionBits) + 500) / 1000;
  return static_cast<uint32_t>(absSendTime << kInterArrivalShift);
}

}  // namespace

JWDelayBasedBwe::JWDelayBasedBwe()
    : m_detector(std::make_unique<JWTrendlineEstimator>(m_trendlineWindowSize, m_trendlineSmoothingCoefficient,
                                                        m_trendlineThresholdGain)) {}

JWDelayBasedBwe::Result JWDelayBasedBwe::IncomingPacketFeedbackVector(const std::vector<PacketFeedbackEntry>& packets,
                                                                      std::optional<uint32_t> ackedBitrateBps,
                                                                      int64_t nowMs) {
  if (packets.empty()) {
    CC_LOG(CC_LOG_WARNING, "Very late feedback received.");
    return Result();
  }
  // Read before the first packet, so a state change caused by that packet is noticed too.
  webrtc::BandwidthUsage previousState = m_detector->State();
  bool recoveredFromOveruse = false;
  bool anyUsable = false;
  for (const PacketFeedbackEntry& packet : packets) {
    // A negative send time means there is nothing to compute a send delta from. Such packets are
    // skipped, and a feedback made up of them alone counts as delayed.
    if (packet.sendTimeMs < 0) continue;
    anyUsable = true;
    IncomingPacketFeedback(packet, nowMs);
    // One step from underusing to normal anywhere in the feedback is enough, even if later packets
    // move the state on.
    if (previousState == webrtc::kBwUnderusing && m_detector->State() == webrtc::kBwNormal) {
      recoveredFromOveruse = true;
    }
    previousState = m_detector->State();
  }
  if (anyUsable) {
    m_consecutiveDelayedFeedbacks = 0;
    return MaybeUpdateEstimate(ackedBitrateBps, recoveredFromOveruse, nowMs);
  }
  // Feedback after feedback about packets the send history no longer knows: the path is
  // so late that the rate is surely too high.
  if (++m_consecutiveDelayedFeedbacks < kMaxConsecutiveFailedLookups) return Result();
  // The first four such feedbacks in a row change nothing; the fifth halves the estimate and the
  // count starts again, so the next halving needs five more.
  m_consecutiveDelayedFeedbacks = 0;
  m_rateControl.SetEstimate(m_rateControl.LatestEstimate() / 2, packets.back().arrivalTimeMs);
  Result result;
  result.updated = true;
  result.targetBitrateBps = m_rateControl.LatestEstimate();
  return result;
}

void JWDelayBasedBwe::IncomingPacketFeedback(const PacketFeedbackEntry& packet, int64_t nowMs) {
  // A stream silent for 2 s starts over: its old groups say nothing about the path now.
  if (m_lastSeenPacketMs == -1 || nowMs - m_lastSeenPacketMs > kStreamTimeoutMs) {
    m_interArrival = std::make_unique<InterArrival>(InterArrival::kGroupLengthTicks, InterArrival::kTicksToMs, true);
    m_detector = std::make_unique<JWTrendlineEstimator>(m_trendlineWindowSize, m_trendlineSmoothingCoefficient,
                                                        m_trendlineThresholdGain);
  }
  m_lastSeenPacketMs = nowMs;

  // The same tick unit must reach every ComputeDeltas call, since timestampDelta is scaled back to
  // milliseconds by kTicksToMs below.
  const uint32_t timestamp = AbsSendTimeTicks(packet.sendTimeMs);
  uint32_t timestampDelta = 0;
  int64_t arrivalDeltaMs = 0;
  int sizeDelta = 0;
  if (m_interArrival->ComputeDeltas(timestamp, packet.arrivalTimeMs, nowMs, packet.payloadSize, &timestampDelta,
                                    &arrivalDeltaMs, &sizeDelta)) {
    const double sendDeltaMs = timestampDelta * InterArrival::kTicksToMs;
    m_detector->Update(packet.arrivalTimeMs, static_cast<double>(arrivalDeltaMs), sendDeltaMs);
  }
  if (packet.probeClusterId != PacketFeedbackEntry::kNotAProbe) m_probeEstimator.IncomingProbePacketFeedback(packet);
}

// Overuse comes first, then a probe result, then the ordinary update. During overuse a result may
// stay not updated, which tells the caller to keep its last target.
JWDelayBasedBwe::Result JWDelayBasedBwe::MaybeUpdateEstimate(std::optional<uint32_t> ackedBitrateBps,
                                                             bool recoveredFromOveruse, int64_t nowMs) {
  Result result;
  // Fetched ahead of the branches, so a probe result that arrives during overuse is dropped
  // instead of being applied once the overuse has passed.
  const std::optional<int> probeBps = m_probeEstimator.FetchAndResetLastEstimatedBitrateBps();
  if (m_detector->State() == webrtc::kBwOverusing) {
    if (ackedBitrateBps) {
      if (m_rateControl.TimeToReduceFurther(nowMs, *ackedBitrateBps)) {
        result.updated = UpdateEstimate(nowMs, ackedBitrateBps, &result.targetBitrateBps);
      }
    } else if (m_rateControl.ValidEstimate() && m_rateControl.ReductionIntervalPassed(nowMs)) {
      // No throughput measured yet: halve, but once per reduction interval only.
      m_rateControl.SetEstimate(m_rateControl.LatestEstimate() / 2, nowMs);
      result.updated = true;
      result.targetBitrateBps = m_rateControl.LatestEstimate();
    }
  } else if (probeBps) {
    result.updated = true;
    result.probe = true;
    result.targetBitrateBps = static_cast<uint32_t>(*probeBps);
    m_rateControl.SetEstimate(static_cast<uint32_t>(*probeBps), nowMs);
  } else {
    result.updated = UpdateEstimate(nowMs, ackedBitrateBps, &result.targetBitrateBps);
    result.recoveredFromOveruse = recoveredFromOveruse;
    // Replaces only the reported target: the rate control keeps its own estimate, and overuse cuts
    // and probe results are reported as computed.
    if (m_fixedTarget) result.targetBitrateBps = kFixedTargetBps;
  }
  return result;
}

// The target is written in either case; the return value says whether it rests on a valid estimate
// and may be used.
bool JWDelayBasedBwe::UpdateEstimate(int64_t nowMs, std::optional<uint32_t> ackedBitrateBps,
                                     uint32_t* targetBitrateBps) {
  *targetBitrateBps = m_rateControl.Update(RateControlInput{m_detector->State(), ackedBitrateBps}, nowMs);
  return m_rateControl.ValidEstimate();
}

}  // namespace bitrate_controller
