#pragma once
// A Bayesian estimate of a byte stream's bitrate from (time, bytes) samples, measured in
// windows of 500 ms until the first estimate and of 150 ms after it. No lock: its owner
// serialises the calls.
#include <cstdint>

namespace bitrate_controller {

class JWBitrateEstimator {
 public:
  JWBitrateEstimator() = default;
  virtual ~JWBitrateEstimator() = default;

  virtual void Update(int64_t nowMs, int bytes);
  // bit/s; 0 while there is no estimate.
  virtual uint32_t BitrateEstimate();
  // Widens the estimate's variance so that the next samples move it faster.
  virtual void ExpectFastRateChange();

 private:
  static constexpr int64_t kWindowAfterFirstEstimateMs = 150;

  // kbit/s of the window just closed, or a negative value when the window is still open.
  float UpdateWindow(int64_t nowMs, int bytes, int64_t windowMs);

  int32_t m_windowBytes = 0;
  int64_t m_initialWindowMs = 500;
  int64_t m_windowTimeMs = 0;
  int64_t m_previousTimeMs = -1;
  float m_estimateKbps = -1.0f;
  float m_estimateVariance = 50.0f;
};

}  // namespace bitrate_controller
