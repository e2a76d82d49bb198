/*
 * Smooths the time between arrivals and derives from it how much audio to queue before play
 * starts. Update runs per arrival: it filters the interval, tracks the largest estimate for up to
 * 16 seconds and recomputes the start delay. AdjustBuffer compares the queued delay with
 * NeedDelay, which rests on those same values, so its advice follows the latest arrivals. A change
 * of frame duration discards the whole state.
 */
#include "Sonvix/waudiofilter/JitterEstimation.h"

#include "Sonvix/waudiofilter/WAudioFilterLog.h"
#include "base/WClock.h"

namespace audio_filter {

namespace {
constexpr uint32_t kBaseStartDelay = 80;
constexpr int32_t kMaxStartDelay = int32_t(CJitterEstimation::kMaxStartDelayMs);
constexpr uint32_t kMaximumLifeMs = 16000;
constexpr uint32_t kExcessMs = 2000;
}  // namespace

void CJitterEstimation::Reset() { *this = CJitterEstimation(); }

void CJitterEstimation::ComputeStartDelay() {
  if (m_estimate == 0) {
    m_startDelay = kBaseStartDelay;
    return;
  }
  // An estimate of 7 ms with 20 ms frames gives 7 + 20 + 80 = 107 ms.
  const int32_t delay = m_estimate + int32_t(m_frameMs) + int32_t(kBaseStartDelay);
  m_startDelay = uint32_t(delay > kMaxStartDelay ? kMaxStartDelay : delay);
}

void CJitterEstimation::Update(uint32_t /*timeStamp*/, uint32_t frameMs) {
  const uint32_t now = WBASELIB::WGetTickCount();
  if (frameMs != m_frameMs) {
    Reset();
    m_frameMs = frameMs;
    m_lastArrival = now;
    // A fresh estimate has no maximum to time out yet.
    m_maxTime = now;
  }
  // Unsigned difference: "later" survives the wrap of the tick.
  const uint32_t elapsed = now - m_lastArrival;
  // A difference in the upper half of the range means the tick went backwards; it counts as 0
  // instead of a huge interval.
  const double z = (elapsed != 0 && elapsed < 0x80000000u) ? double(elapsed) : 0.0;
  m_lastArrival = now;

  const double predicted = m_A * m_A * m_P + m_Q;
  // With the default constants the gain settles at 0.2, so an arrival then moves the estimate a
  // fifth of the way to the new interval. Early gains are larger and adapt faster.
  m_K = predicted * m_H / (m_H * predicted * m_H + m_R);
  m_x = m_A * m_x + m_K * (z - m_A * m_x);
  m_P = (1.0 - m_K * m_H) * predicted;
  m_estimate = int32_t(m_x);

  if (uint32_t(m_estimate) > m_maximum) {
    m_maximum = uint32_t(m_estimate);
    m_maxTime = now;
  }
  if (now - m_maxTime > kMaximumLifeMs) {
    WAUDIOFILTER_LOG("jitter: maxdelay timeout, curTime:%d, lastdelaytime:%d\n", int(now), int(m_maxTime));
    m_maximum = 0;
    // The cleared maximum starts a life of its own: without it every packet until the
    // next larger estimate would time out and log again.
    m_maxTime = now;
  }
  ComputeStartDelay();
}

void CJitterEstimation::OnStartPlay() {
  m_maximum = 0;
  m_maxTime = WBASELIB::WGetTickCount();
}

bool CJitterEstimation::AdjustBuffer(uint32_t bufferDelay) {
  const uint32_t need = NeedDelay();
  if (need >= bufferDelay) {
    m_over = false;
    return false;
  }
  const uint32_t now = WBASELIB::WGetTickCount();
  if (!m_over) {
    m_over = true;
    m_overSince = now;
    return false;
  }
  if (now - m_overSince < kExcessMs) return false;
  ComputeStartDelay();
  // Starting over makes a further drop wait for another 2 seconds of unbroken excess.
  m_over = false;
  WAUDIOFILTER_LOG("adjsut needbuffer:%d, dwBufferDelay:%d, startDely:%d, maxdelay:%d\n", int(need), int(bufferDelay),
                   int(m_startDelay), int(m_maximum));
  m_maximum = uint32_t(int32_t(m_maximum) - int32_t(m_frameMs) / 4);
  m_maxTime = now;
  return true;
}

}  // namespace audio_filter
