/*
 * Runs a three-state controller over one bitrate. Update takes the detector's verdict and the
 * throughput, ChangeState picks the state, ChangeBitrate computes the new rate and ClampBitrate
 * bounds it. A decrease ends in hold, so growth resumes only after a later normal report. All
 * times must come from one millisecond clock, as intervals are plain differences.
 */
#include "Sonvix/congestionController/AimdRateControl.h"

#include <algorithm>
#include <cmath>

#include "Sonvix/congestionController/CcLog.h"

namespace bitrate_controller {

namespace {

constexpr int64_t kInitializationTimeMs = 5000;
constexpr int64_t kMinReductionIntervalMs = 10;
constexpr int64_t kMaxReductionIntervalMs = 200;
constexpr int kMinIncreaseRateBps = 4000;
constexpr double kPacketBits = 8000.0;  // a packet of 1,000 bytes
constexpr int kDefaultPeriodMs = 3000;
constexpr int kMinPeriodMs = 2000;
constexpr int kMaxPeriodMs = 50000;

}  // namespace

AimdRateControl::AimdRateControl() {
  CC_LOG(CC_LOG_INFO, "Using aimd rate control with back off factor  %f.", static_cast<double>(m_beta));
}

void AimdRateControl::SetStartBitrate(uint32_t bitrateBps) {
  m_currentBitrateBps = bitrateBps;
  // Until a measured throughput arrives, the clamp and a first back-off work from the start rate.
  m_latestThroughputBps = bitrateBps;
  m_bitrateInitialized = true;
}

void AimdRateControl::SetMinBitrate(uint32_t bitrateBps) {
  m_minConfiguredBitrateBps = bitrateBps;
  m_currentBitrateBps = std::max(m_currentBitrateBps, bitrateBps);
}

bool AimdRateControl::ReductionIntervalPassed(int64_t nowMs) const {
  // An RTT of 5 ms still waits 10 ms, and one of 900 ms waits only 200 ms.
  const int64_t intervalMs = std::clamp(m_rttMs, kMinReductionIntervalMs, kMaxReductionIntervalMs);
  return nowMs - m_timeLastBitrateChangeMs >= intervalMs;
}

bool AimdRateControl::TimeToReduceFurther(int64_t nowMs, uint32_t throughputBps) const {
  if (ReductionIntervalPassed(nowMs)) return true;
  // Inside the interval only a collapse justifies another decrease: at a rate of 1,000,000 bit/s,
  // a throughput of 499,999 passes and 500,000 does not.
  if (m_bitrateInitialized) return throughputBps < 0.5 * m_currentBitrateBps;
  return false;
}

uint32_t AimdRateControl::Update(const RateControlInput& input, int64_t nowMs) {
  // Without a start bitrate, the first throughput seen for 5 s becomes the estimate.
  if (!m_bitrateInitialized) {
    if (m_timeFirstThroughputEstimateMs < 0) {
      if (input.throughputBps) m_timeFirstThroughputEstimateMs = nowMs;
    } else if (nowMs - m_timeFirstThroughputEstimateMs > kInitializationTimeMs && input.throughputBps) {
      m_currentBitrateBps = *input.throughputBps;
      m_bitrateInitialized = true;
    }
  }
  m_currentBitrateBps = ChangeBitrate(m_currentBitrateBps, input, nowMs);
  return m_currentBitrateBps;
}

void AimdRateControl::SetEstimate(uint32_t bitrateBps, int64_t nowMs) {
  m_bitrateInitialized = true;
  const uint32_t previousBps = m_currentBitrateBps;
  // The rate serves as its own throughput, which puts the ceiling above it, so in practice just
  // the configured minimum can alter it.
  m_currentBitrateBps = ClampBitrate(bitrateBps, bitrateBps);
  m_timeLastBitrateChangeMs = nowMs;
  if (m_currentBitrateBps < previousBps) m_timeLastBitrateDecreaseMs = nowMs;
}

int AimdRateControl::GetNearMaxIncreaseRateBps() const {
  const double bitsPerFrame = static_cast<double>(m_currentBitrateBps) / 30.0;
  // At 3,000,000 bit/s a frame has 100,000 bits, hence 13 packets of about 7,692 bits. With an RTT
  // of 200 ms the slope is 7,692 * 1000 / 300, about 25,641 bit/s per second.
  const double packetsPerFrame = std::ceil(bitsPerFrame / kPacketBits);
  const double packetBits = bitsPerFrame / packetsPerFrame;
  const double responseTimeMs = static_cast<double>(m_rttMs + 100);
  return static_cast<int>(std::max<double>(kMinIncreaseRateBps, packetBits * 1000.0 / responseTimeMs));
}

int AimdRateControl::GetExpectedBandwidthPeriodMs() const {
  if (!m_lastDecreaseBps) return kDefaultPeriodMs;
  // A last decrease of 150,000 bit/s at a slope of 25,641 gives 5,850 ms; the result is kept
  // within 2 to 50 s.
  const int64_t periodMs = int64_t{1000} * *m_lastDecreaseBps / GetNearMaxIncreaseRateBps();
  return static_cast<int>(std::min<int64_t>(kMaxPeriodMs, std::max<int64_t>(kMinPeriodMs, periodMs)));
}

uint32_t AimdRateControl::ChangeBitrate(uint32_t bitrateBps, const RateControlInput& input, int64_t nowMs) {
  // A report without a throughput reuses the last known one.
  if (input.throughputBps) m_latestThroughputBps = *input.throughputBps;
  const uint32_t throughputBps = m_latestThroughputBps;
  // Before a start bitrate or a throughput, only an over-use may set the estimate.
  if (!m_bitrateInitialized && input.state != webrtc::kBwOverusing) return m_currentBitrateBps;

  ChangeState(input.state, nowMs);
  const float throughputKbps = static_cast<float>(throughputBps) / 1000.0f;
  // While the average is -1 this root is NaN. The increase branch tests the average first, and the
  // comparison in the decrease branch is then false, so the -1 marker survives until the next
  // update seeds it.
  const float stdMaxBitrate = std::sqrt(m_varMaxBitrateKbps * m_avgMaxBitrateKbps);
  uint32_t newBitrateBps = bitrateBps;
  switch (m_state) {
    case kRcHold:
      break;
    case kRcIncrease:
      // Far above the capacity seen so far: the link changed, search again.
      if (m_avgMaxBitrateKbps >= 0 && throughputKbps > m_avgMaxBitrateKbps + 3 * stdMaxBitrate) {
        m_region = kRcMaxUnknown;
        m_avgMaxBitrateKbps = -1.0f;
      }
      if (m_region == kRcNearMax) {
        newBitrateBps += AdditiveRateIncrease(nowMs, m_timeLastBitrateChangeMs);
      } else {
        newBitrateBps += MultiplicativeRateIncrease(nowMs, m_timeLastBitrateChangeMs, newBitrateBps);
      }
      m_timeLastBitrateChangeMs = nowMs;
      break;
    case kRcDecrease: {
      // A throughput of 1,000,000 bit/s gives 850,000; the added 0.5 rounds to the nearest
      // integer.
      newBitrateBps = static_cast<uint32_t>(m_beta * static_cast<float>(throughputBps) + 0.5);
      if (newBitrateBps > m_currentBitrateBps) {
        // Backing off must never raise the rate.
        if (m_region != kRcMaxUnknown) {
          newBitrateBps = static_cast<uint32_t>(m_beta * m_avgMaxBitrateKbps * 1000.0f + 0.5);
        }
        newBitrateBps = std::min(newBitrateBps, m_currentBitrateBps);
      }
      m_region = kRcNearMax;
      // m_currentBitrateBps still holds the rate before this decrease, because Update stores the
      // result only after this method returns. The minimum above keeps the subtraction from
      // wrapping.
      if (m_bitrateInitialized && throughputBps < m_currentBitrateBps) {
        m_lastDecreaseBps = m_currentBitrateBps - newBitrateBps;
      }
      // A throughput far below the average makes the average stale; the update below then starts
      // it again from this value.
      if (throughputKbps < m_avgMaxBitrateKbps - 3 * stdMaxBitrate) m_avgMaxBitrateKbps = -1.0f;
      m_bitrateInitialized = true;
      UpdateMaxThroughputEstimate(throughputKbps);
      m_state = kRcHold;
      m_timeLastBitrateChangeMs = nowMs;
      m_timeLastBitrateDecreaseMs = nowMs;
      break;
    }
  }
  return ClampBitrate(newBitrateBps, throughputBps);
}

void AimdRateControl::ChangeState(webrtc::BandwidthUsage usage, int64_t nowMs) {
  switch (usage) {
    case webrtc::kBwNormal:
      if (m_state == kRcHold) {
        // Keeps the time spent in hold out of the growth. The first increase after a hold covers 0
        // ms, so it adds nothing near the maximum and the floor of 1,000 bit/s otherwise.
        m_timeLastBitrateChangeMs = nowMs;
        m_state = kRcIncrease;
      }
      break;
    case webrtc::kBwOverusing:
      m_state = kRcDecrease;
      break;
    case webrtc::kBwUnderusing:
      m_state = kRcHold;
      break;
  }
}

uint32_t AimdRateControl::MultiplicativeRateIncrease(int64_t nowMs, int64_t lastMs, uint32_t bitrateBps) const {
  double alpha = 1.08;
  if (lastMs > -1) {
    const int64_t sinceMs = std::min<int64_t>(nowMs - lastMs, 1000);
    // Growth is 8 percent per second, and a longer gap counts as one second. After 500 ms the
    // factor is about 1.0392, so 1,000,000 bit/s gains about 39,230.
    alpha = std::pow(alpha, static_cast<double>(sinceMs) / 1000.0);
  }
  return static_cast<uint32_t>(std::max(bitrateBps * (alpha - 1.0), 1000.0));
}

uint32_t AimdRateControl::AdditiveRateIncrease(int64_t nowMs, int64_t lastMs) const {
  return static_cast<uint32_t>((nowMs - lastMs) * GetNearMaxIncreaseRateBps() / 1000);
}

void AimdRateControl::UpdateMaxThroughputEstimate(float throughputKbps) {
  const float alpha = 0.05f;
  if (m_avgMaxBitrateKbps == -1.0f) {
    m_avgMaxBitrateKbps = throughputKbps;
  } else {
    m_avgMaxBitrateKbps = (1 - alpha) * m_avgMaxBitrateKbps + alpha * throughputKbps;
  }
  // The variance is normalised by the average so that it scales with the rate.
  const float norm = std::max(m_avgMaxBitrateKbps, 1.0f);
  const float deviation = m_avgMaxBitrateKbps - throughputKbps;
  m_varMaxBitrateKbps = (1 - alpha) * m_varMaxBitrateKbps + alpha * deviation * deviation / norm;
  // At an average of 1,000 kbit/s these limits hold the deviation used by ChangeBitrate between 20
  // and 50 kbit/s.
  m_varMaxBitrateKbps = std::clamp(m_varMaxBitrateKbps, 0.4f, 2.5f);
}

uint32_t AimdRateControl::ClampBitrate(uint32_t newBitrateBps, uint32_t throughputBps) const {
  // Never more than half again what actually got through, unless already above that.
  const uint32_t maxBitrateBps = static_cast<uint32_t>(1.5 * throughputBps) + 10000;
  // A throughput of 200,000 bit/s sets the ceiling at 310,000. From a current rate of 400,000, a
  // request for 450,000 yields 400,000: the rate is kept but not raised.
  if (newBitrateBps > m_currentBitrateBps && newBitrateBps > maxBitrateBps) {
    newBitrateBps = std::max(m_currentBitrateBps, maxBitrateBps);
  }
  return std::max(newBitrateBps, m_minConfiguredBitrateBps);
}

}  // namespace bitrate_controller
