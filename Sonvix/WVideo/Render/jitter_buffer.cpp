#include "Sonvix/WVideo/Render/jitter_buffer.h"

#include <algorithm>

#include "Sonvix/WVideo/Render/render_clock.h"

namespace {
// Run of lower delays after which the tracked delay steps down.
constexpr int kLowRun = 50;
}  // namespace

JitterBuffer::JitterBuffer(JitterBufferUpdataCallBack* callback) : m_pCallback(callback) {}

void JitterBuffer::OnFrame(uint32_t timestamp) {
  // The delay carries an arbitrary offset (sender and receiver clocks differ); only its
  // changes matter.
  const int delay = int(wvideo::RenderTickCount() - timestamp);
  if (m_bFirst) {
    m_nBaseDelay = m_nCurrentDelay = delay;
    m_bFirst = false;
    return;
  }
  const int old = m_nCurrentDelay;
  m_nMaxDelay = std::max(m_nMaxDelay, delay);
  if (delay < m_nCurrentDelay) {
    if (m_nLowCount++ >= kLowRun) {
      // Fall slowly, by a third of the gap to the highest delay seen since the last step.
      int64_t step = (int64_t(m_nCurrentDelay) - m_nMaxDelay) / 3;
      if (step < 1) step = 1;
      m_nCurrentDelay = int(int64_t(m_nCurrentDelay) - step);
      m_nMaxDelay = kNoMaximum;
      m_nLowCount = 0;
    }
  } else if (delay > m_nCurrentDelay) {
    m_nCurrentDelay = m_nMaxDelay;
    m_nLowCount = 0;
  } else {
    m_nLowCount = 0;
  }
  if (m_nCurrentDelay != old && m_pCallback)
    m_pCallback->OnJitterUpdate(int(uint32_t(m_nCurrentDelay) - uint32_t(m_nBaseDelay)));
}

void JitterBuffer::Reset() {
  m_nBaseDelay = m_nCurrentDelay = 0;
  m_nMaxDelay = kNoMaximum;
  m_nLowCount = 0;
  m_bFirst = true;
}
