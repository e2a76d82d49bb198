/*
 * Spaces frames by the time of the last one: Pace grants a frame and records it, while WaitFrom
 * only reads that record. A last-frame time of 0 means that none was made yet.
 */
#include "Sonvix/WVncMP/host/FrameRatePacer.h"

#include <algorithm>

namespace vnchost {

namespace {
// The interval never drops below this, whatever the frame rate.
constexpr uint32_t kMinIntervalMs = 30;
}  // namespace

void FrameRatePacer::Init() {
  m_lastFrame = 0;
  m_nFrameRate = 12;
  m_nFrameInterval = 83;
  m_secondStart = 0;
  m_nSecondFrames = 0;
  m_nSeconds = 0;
}

void FrameRatePacer::SetFrameRate(int fps) {
  if (fps <= 0) return;
  fps = std::min(fps, kMaxFrameRate);
  // Whole milliseconds: 12 frames a second give 83, 25 give 40.
  m_nFrameInterval = 1000 / fps;
  if (fps != m_nFrameRate) {
    m_secondStart = 0;
    m_nSecondFrames = 0;
    m_nSeconds = 0;
  }
  m_nFrameRate = fps;
}

void FrameRatePacer::CountFrame(uint64_t now) {
  // Only a frame can close a second, so a longer pause counts as one.
  if (m_secondStart == 0 || now - m_secondStart > 1000) {
    if (m_secondStart != 0) ++m_nSeconds;
    m_secondStart = now;
    m_nSecondFrames = 0;
  }
  ++m_nSecondFrames;
}

uint32_t FrameRatePacer::Interval() const {
  return std::max<uint32_t>(uint32_t(m_nFrameInterval), kMinIntervalMs);
}

uint32_t FrameRatePacer::WaitFrom(uint64_t now) const {
  const uint32_t interval = Interval();
  // A clock that went back (the tick wraps) waits one interval, as before a first frame.
  if (m_lastFrame == 0 || now < m_lastFrame) return interval;
  const uint64_t due = m_lastFrame + interval;
  return now >= due ? 0 : uint32_t(due - now);
}

bool FrameRatePacer::Pace(uint64_t now, uint32_t& wait) {
  const uint32_t interval = Interval();
  if (m_lastFrame == 0) {
    m_lastFrame = now;
    wait = interval;
    CountFrame(now);
    return true;
  }
  if (now < m_lastFrame + interval) {
    // With the last frame at 1000 and an interval of 83, a call at 1050 waits 33.
    wait = uint32_t(m_lastFrame + interval - now);
    return false;
  }
  wait = interval;
  CountFrame(now);
  // Counted from now, not from the due time, so a late frame causes no burst afterwards.
  m_lastFrame = now;
  return true;
}

}  // namespace vnchost
