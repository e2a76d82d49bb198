/*
 * Turns the send and receive gaps between packet groups into an over-use, under-use or normal
 * state. Update adds each accepted sample to a smoothed delay curve and, once the window is full,
 * fits its slope. Detect scales that slope, compares it with the threshold and then lets
 * UpdateThreshold move the threshold for the next sample. Samples need to come in arrival order,
 * because both the line's x axis and the adaptation step come from arrival times.
 */
#include "Sonvix/congestionController/JWTrendlineEstimator.h"

#include <algorithm>
#include <cmath>

namespace bitrate_controller {

namespace {

// Least-squares slope of y over x; 0 when every x is the same.
double LinearFitSlope(const std::deque<std::pair<double, double>>& points) {
  double sumX = 0.0;
  double sumY = 0.0;
  for (const auto& [x, y] : points) {
    sumX += x;
    sumY += y;
  }
  const double meanX = sumX / static_cast<double>(points.size());
  const double meanY = sumY / static_cast<double>(points.size());
  double numerator = 0.0;
  double denominator = 0.0;
  for (const auto& [x, y] : points) {
    numerator += (x - meanX) * (y - meanY);
    denominator += (x - meanX) * (x - meanX);
  }
  return denominator == 0.0 ? 0.0 : numerator / denominator;
}

}  // namespace

JWTrendlineEstimator::JWTrendlineEstimator(uint64_t windowSize, double smoothingCoefficient, double thresholdGain)
    : m_windowSize(windowSize), m_smoothingCoefficient(smoothingCoefficient), m_thresholdGain(thresholdGain) {}

void JWTrendlineEstimator::Update(int64_t arrivalTimeMs, double receiveDeltaMs, double sendDeltaMs) {
  const double deltaMs = receiveDeltaMs - sendDeltaMs;
  // A gap this large is a clock jump or a stall, not queueing.
  if (std::fabs(deltaMs) > kMaxSampleGapMs) return;
  m_numDeltas = std::min(m_numDeltas + 1, kDeltaCounterMax);
  if (m_firstArrivalTimeMs == -1) m_firstArrivalTimeMs = arrivalTimeMs;

  m_accumulatedDelay += deltaMs;
  // Exponential smoothing: with a coefficient of 0.9, an accumulated delay that jumps from 0 to 10
  // moves the smoothed value only to 1.
  m_smoothedDelay = m_smoothingCoefficient * m_smoothedDelay + (1 - m_smoothingCoefficient) * m_accumulatedDelay;

  m_delayHistory.emplace_back(static_cast<double>(arrivalTimeMs - m_firstArrivalTimeMs), m_smoothedDelay);
  if (m_delayHistory.size() > m_windowSize) m_delayHistory.pop_front();
  // Until the window fills, the trend keeps its initial 0, so Detect can only report normal.
  if (m_delayHistory.size() == m_windowSize) m_trend = LinearFitSlope(m_delayHistory);

  Detect(m_trend * m_thresholdGain, sendDeltaMs, arrivalTimeMs);
}

void JWTrendlineEstimator::Detect(double trend, double sendDeltaMs, int64_t nowMs) {
  if (m_numDeltas < 2) {
    m_state = webrtc::kBwNormal;
    return;
  }
  // The factor grows with the sample count up to 60, which mutes early slopes. At 60 and a
  // threshold of 12.5, the trend must exceed about 0.208.
  const double modifiedTrend = std::min(m_numDeltas, kMinNumDeltas) * trend;
  if (modifiedTrend > m_threshold) {
    if (m_timeOverUsingMs == -1) {
      // Assume the over-use began half-way through this group's send interval.
      m_timeOverUsingMs = sendDeltaMs / 2;
    } else {
      m_timeOverUsingMs += sendDeltaMs;
    }
    m_overuseCounter++;
    // Needs enough time, a second sample and a trend that is not falling; otherwise the previous
    // state stands. With groups sent 8 ms apart the time runs 4, then 12, so the second sample can
    // signal.
    if (m_timeOverUsingMs > m_overusingTimeThresholdMs && m_overuseCounter > 1 && trend >= m_previousTrend) {
      m_timeOverUsingMs = 0;
      m_overuseCounter = 0;
      m_state = webrtc::kBwOverusing;
    }
  } else if (modifiedTrend < -m_threshold) {
    m_timeOverUsingMs = -1;
    m_overuseCounter = 0;
    m_state = webrtc::kBwUnderusing;
  } else {
    m_timeOverUsingMs = -1;
    m_overuseCounter = 0;
    m_state = webrtc::kBwNormal;
  }
  m_previousTrend = trend;
  UpdateThreshold(modifiedTrend, nowMs);
}

void JWTrendlineEstimator::UpdateThreshold(double modifiedTrend, int64_t nowMs) {
  if (m_lastThresholdUpdateMs == -1) m_lastThresholdUpdateMs = nowMs;
  // A spike far above the threshold should not drag the threshold up with it.
  if (std::fabs(modifiedTrend) > m_threshold + kMaxAdaptOffsetMs) {
    m_lastThresholdUpdateMs = nowMs;
    return;
  }
  const double k = std::fabs(modifiedTrend) < m_threshold ? m_kDown : m_kUp;
  // The first update has a step of 0 and changes nothing; the cap keeps a long pause from counting
  // in full.
  const int64_t timeDeltaMs = std::min<int64_t>(nowMs - m_lastThresholdUpdateMs, 100);
  // Moves toward the magnitude of the trend: from 12.5 with a trend of 20 after 10 ms, 0.0087 *
  // 7.5 * 10 adds about 0.65.
  m_threshold += k * (std::fabs(modifiedTrend) - m_threshold) * static_cast<double>(timeDeltaMs);
  m_threshold = std::clamp(m_threshold, 6.0, 600.0);
  m_lastThresholdUpdateMs = nowMs;
}

}  // namespace bitrate_controller
