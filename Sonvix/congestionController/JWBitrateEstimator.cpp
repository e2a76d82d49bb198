#include "Sonvix/congestionController/JWBitrateEstimator.h"

#include <cmath>

namespace bitrate_controller {

float JWBitrateEstimator::UpdateWindow(int64_t nowMs, int bytes, int64_t windowMs) {
  if (nowMs < m_previousTimeMs) {
    // Time went backwards: start the window over.
    m_windowBytes = 0;
    m_windowTimeMs = 0;
    m_previousTimeMs = -1;
  } else if (m_previousTimeMs >= 0) {
    m_windowTimeMs += nowMs - m_previousTimeMs;
    // A gap longer than the window: what came before it says nothing about now.
    if (nowMs - m_previousTimeMs > windowMs) {
      m_windowBytes = 0;
      m_windowTimeMs %= windowMs;
    }
  }
  m_previousTimeMs = nowMs;
  float sampleKbps = -1.0f;
  if (m_windowTimeMs >= windowMs) {
    sampleKbps = 8.0f * static_cast<float>(m_windowBytes) / static_cast<float>(windowMs);
    m_windowTimeMs -= windowMs;
    m_windowBytes = 0;
  }
  m_windowBytes += bytes;
  return sampleKbps;
}

void JWBitrateEstimator::Update(int64_t nowMs, int bytes) {
  const int64_t windowMs = m_estimateKbps < 0.0f ? m_initialWindowMs : kWindowAfterFirstEstimateMs;
  const float sampleKbps = UpdateWindow(nowMs, bytes, windowMs);
  if (sampleKbps < 0.0f) return;
  // A zero estimate would divide by zero below and leave the estimate NaN for good; the
  // sample replaces it as it replaces a missing one.
  if (m_estimateKbps <= 0.0f) {
    m_estimateKbps = sampleKbps;
    return;
  }
  const float uncertainty = 10.0f * std::fabs(m_estimateKbps - sampleKbps) / m_estimateKbps;
  const float sampleVariance = uncertainty * uncertainty;
  const float predictedVariance = m_estimateVariance + 5.0f;
  m_estimateKbps = (sampleVariance * m_estimateKbps + predictedVariance * sampleKbps) /
                   (sampleVariance + predictedVariance);
  m_estimateVariance = sampleVariance * predictedVariance / (sampleVariance + predictedVariance);
}

uint32_t JWBitrateEstimator::BitrateEstimate() {
  if (m_estimateKbps < 0.0f) return 0;
  return static_cast<uint32_t>(m_estimateKbps * 1000.0f);
}

void JWBitrateEstimator::ExpectFastRateChange() { m_estimateVariance += 200.0f; }

}  // namespace bitrate_controller
