#include "Sonvix/WVideo/FrameRateControl.h"

#include <algorithm>

#include "Sonvix/WVideo/WVideo.h"
#include "base/WClock.h"

namespace WVideo {

namespace {
constexpr const char* kRateSource = "Sonvix/WVideo/FrameRateControl";
constexpr int kMaxFrameRate = 60;
}  // namespace

bool CFrameRateControl::AcceptFrame() {
  const uint32_t now = WBASELIB::WGetTickCount();
  if (m_windowStart == 0) {
    m_windowStart = now;
    return false;
  }
  const uint32_t elapsed = now - m_windowStart;  // wraps with the tick
  if (elapsed == 0) return false;
  const uint32_t next = m_accepted + 1;
  if (next * 1000u / elapsed > uint32_t(m_targetRate)) return false;
  m_accepted = next;
  if (elapsed >= 1000) {
    m_accepted = 0;
    m_windowStart = now;
  }
  return true;
}

void CFrameRateControl::SetFrameRate(int rate) {
  WVideo_Log(kRateSource, __LINE__, "SetFrameRate %d", rate);
  if (rate < 1) return;
  m_targetRate = std::min(rate, kMaxFrameRate);
}

}  // namespace WVideo
