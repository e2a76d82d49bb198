#pragma once
// Fits a line to the smoothed accumulated one-way delay of the last window of packet
// groups; its slope, scaled, is compared with a threshold that adapts to the slope's own
// spread. No lock: the delay-based estimator's owner serialises the calls.
#include <cstdint>
#include <deque>
#include <utility>

#include "Sonvix/congestionController/DelayIncreaseDetectorInterface.h"

namespace bitrate_controller {

class JWTrendlineEstimator : public webrtc::DelayIncreaseDetectorInterface {
 public:
  JWTrendlineEstimator(uint64_t windowSize, double smoothingCoefficient, double thresholdGain);
  ~JWTrendlineEstimator() override = default;

  void Update(int64_t arrivalTimeMs, double receiveDeltaMs, double sendDeltaMs) override;
  webrtc::BandwidthUsage State() const override { return m_state; }

  double Trend() const { return m_trend; }
  double Threshold() const { return m_threshold; }

 private:
  static constexpr double kMaxAdaptOffsetMs = 15.0;
  static constexpr double kMaxSampleGapMs = 5000.0;
  static constexpr int kDeltaCounterMax = 1000;
  static constexpr int kMinNumDeltas = 60;

  void Detect(double trend, double sendDeltaMs, int64_t nowMs);
  void UpdateThreshold(double modifiedTrend, int64_t nowMs);

  uint64_t m_windowSize;
  double m_smoothingCoefficient;
  double m_thresholdGain;
  int m_numDeltas = 0;
  int64_t m_firstArrivalTimeMs = -1;
  double m_accumulatedDelay = 0.0;
  double m_smoothedDelay = 0.0;
  std::deque<std::pair<double, double>> m_delayHistory;
  double m_trend = 0.0;
  double m_kUp = 0.0087;
  double m_kDown = 0.039;
  double m_overusingTimeThresholdMs = 10.0;
  double m_threshold = 12.5;
  int64_t m_lastThresholdUpdateMs = -1;
  double m_previousTrend = 0.0;
  double m_timeOverUsingMs = -1.0;
  int m_overuseCounter = 0;
  webrtc::BandwidthUsage m_state = webrtc::kBwNormal;
};

}  // namespace bitrate_controller
