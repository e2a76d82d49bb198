#pragma once
// Decides when the host's worker may produce the next frame (at most 25 per second) and
// how long it may sleep until then. Worker thread only.
#include <cstdint>

namespace vnchost {

class FrameRatePacer {
 public:
  static constexpr int kMaxFrameRate = 25;

  FrameRatePacer() { Init(); }
  void Init();
  // Ignored when fps <= 0; above 25 it becomes 25.
  void SetFrameRate(int fps);
  int GetFrameRate() const { return m_nFrameRate; }
  int GetFrameInterval() const { return m_nFrameInterval; }
  // True when a frame is due at now (ms); wait is the time until the next one.
  bool Pace(uint64_t now, uint32_t& wait);
  // The time from now until the next frame is due, 0 when it is: after the frame's work
  // the worker sleeps only what is left of the interval. At most the interval.
  uint32_t WaitFrom(uint64_t now) const;
  // Frames counted in the current second and whole seconds counted (statistics).
  uint32_t GetFramesThisSecond() const { return m_nSecondFrames; }

 private:
  uint32_t Interval() const;
  void CountFrame(uint64_t now);

  uint64_t m_lastFrame = 0;
  int32_t m_nFrameRate = 12;
  int32_t m_nFrameInterval = 83;
  uint64_t m_secondStart = 0;
  uint32_t m_nSecondFrames = 0;
  uint32_t m_nSeconds = 0;
};

}  // namespace vnchost
