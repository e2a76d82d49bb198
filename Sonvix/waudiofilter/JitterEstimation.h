#pragma once
// Start delay and frame-drop advice of one real-time source buffer: a scalar Kalman
// filter on the time between arrivals, plus the largest estimate of recent seconds.
// No lock of its own: the owning buffer calls it under its lock.
#include <cstdint>

namespace audio_filter {

class CJitterEstimation {
 public:
  // The largest start delay the estimate ever asks for.
  static constexpr uint32_t kMaxStartDelayMs = 300;

  CJitterEstimation() = default;
  virtual ~CJitterEstimation() = default;

  void Reset();
  // One arrival of a frame of frameMs; the time stamp is not used.
  void Update(uint32_t timeStamp, uint32_t frameMs);
  uint32_t GetStartDelay() const { return m_startDelay; }
  // The buffered delay above which a buffer is too deep: start delay, the recent
  // maximum and two frames.
  uint32_t NeedDelay() const { return m_startDelay + m_maximum + 2 * m_frameMs; }
  void OnStartPlay();
  // True when the buffer should drop one frame: bufferDelay has been above the need
  // for 2 seconds.
  bool AdjustBuffer(uint32_t bufferDelay);

  int32_t Estimate() const { return m_estimate; }
  uint32_t Maximum() const { return m_maximum; }

 private:
  void ComputeStartDelay();

  uint32_t m_frameMs = 0;
  uint32_t m_lastArrival = 0;
  uint32_t m_startDelay = 80;
  uint32_t m_maxTime = 0;
  int32_t m_estimate = 0;
  uint32_t m_maximum = 0;
  bool m_over = false;
  uint32_t m_overSince = 0;
  double m_x = 0.0;
  double m_K = 0.0;
  double m_A = 1.0;
  double m_H = 1.0;
  double m_Q = 0.05;
  double m_R = 1.0;
  double m_P = 1.0;
};

}  // namespace audio_filter
