#include "Sonvix/waudio/EchoDelayCalc.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Sonvix/waudio/WAudioModule.h"

namespace waudio {

namespace {

constexpr uint32_t kLags = 8000;
constexpr uint32_t kFirstLag = 500;
constexpr uint32_t kEndLag = 7500;
constexpr uint32_t kRhoSamples = 1000;

}  // namespace

EchoDelayDetect::EchoDelayDetect() { StartThread(); }

EchoDelayDetect::~EchoDelayDetect() {
  StopThread();
  {
    WBASELIB::WAutoLock guard(&m_lock);
    m_count = 0;  // nothing is reported from here
  }
  Reset();
}

bool EchoDelayDetect::Start(void* user, int nearRate, int nearChannels, int farRate, int farChannels,
                            EchoDelayCallback callback) {
  Reset();
  WAUDIO_LOG("nSampleRateNear:%d,nChannelNear:%d,nSampleRateFar:%d,nChannelFar:%d", nearRate, nearChannels, farRate,
             farChannels);
  WBASELIB::WAutoLock guard(&m_lock);
  if (nearRate <= 0 || farRate <= 0 || nearChannels <= 0 || farChannels <= 0) return false;
  WAVEFORMATEX working;
  audio_filter::MakePcmFormat(&working, kRate, 1);
  audio_filter::MakePcmFormat(&m_nearFormat, uint32_t(nearRate), uint16_t(nearChannels));
  audio_filter::MakePcmFormat(&m_farFormat, uint32_t(farRate), uint16_t(farChannels));
  bool ok = m_nearTrans.Init(m_nearFormat, working);
  if (ok && !(uint32_t(farRate) == kRate && farChannels == 1)) ok = m_farTrans.Init(m_farFormat, working);
  if (ok) {
    m_corr.reset(new (std::nothrow) double[kLags]());
    m_near.reset(new (std::nothrow) int16_t[kBufferSamples]());
    m_far.reset(new (std::nothrow) int16_t[kBufferSamples]());
    ok = m_corr && m_near && m_far;
  }
  if (!ok) {
    Reset();
    return false;
  }
  m_rate = kRate;
  m_count = 0;
  m_callback = callback;
  m_user = user;
  return true;
}

void EchoDelayDetect::PutData(const int16_t* nearSamples, const int16_t* farSamples, uint32_t samples) {
  if (!nearSamples || !farSamples) return;
  if (!m_lock.TryLock()) return;
  if (m_near && m_far) {
    const uint8_t* nearData = reinterpret_cast<const uint8_t*>(nearSamples);
    const uint8_t* farData = reinterpret_cast<const uint8_t*>(farSamples);
    uint32_t nearBytes = m_nearFormat.nBlockAlign * samples;
    uint32_t farBytes = m_farFormat.nBlockAlign * samples;
    bool ok = true;
    if (m_nearTrans.IsReady()) {
      ok = m_nearTrans.TransAppend(nearData, nearBytes);
      nearData = m_nearTrans.GetOutBuffer();
      nearBytes = m_nearTrans.GetOutLen();
    }
    if (ok && m_farTrans.IsReady()) {
      ok = m_farTrans.TransAppend(farData, farBytes);
      farData = m_farTrans.GetOutBuffer();
      farBytes = m_farTrans.GetOutLen();
    }
    if (ok) {
      const uint32_t nearCount = nearBytes / 2;
      const uint32_t farCount = farBytes / 2;
      if (m_count + nearCount <= kBufferSamples - 1) {
        std::memcpy(m_near.get() + m_count, nearData, nearCount * 2);
        // The far chunk can be longer than the near one after conversion: it has its own bound.
        const uint32_t farCopy = std::min(farCount, kBufferSamples - m_count);
        std::memcpy(m_far.get() + m_count, farData, farCopy * 2);
        m_count += nearCount;
      } else {
        if (m_count <= kBufferSamples - 1) {
          const uint32_t room = kBufferSamples - m_count;
          std::memcpy(m_near.get() + m_count, nearData, std::min(room, nearCount) * 2);
          std::memcpy(m_far.get() + m_count, farData, std::min(room, farCount) * 2);
          m_count = kBufferSamples;
        }
        PostMessage(kMsgFull, nullptr, 0);
      }
    }
    m_nearTrans.ClearOut();
    m_farTrans.ClearOut();
  }
  m_lock.UnLock();
}

void EchoDelayDetect::ReportLocked(EchoDelayCallback* callback, void** user, int* delay) {
  *delay = CalcDelay();
  m_count = 0;
  *callback = m_callback;
  *user = m_user;
}

void EchoDelayDetect::ReleaseLocked() {
  m_corr.reset();
  m_near.reset();
  m_far.reset();
  m_nearTrans.Reset();
  m_farTrans.Reset();
  m_count = 0;
}

bool EchoDelayDetect::Reset() {
  EchoDelayCallback callback = nullptr;
  void* user = nullptr;
  int delay = -1;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (m_count >= kMinSamples && m_callback) ReportLocked(&callback, &user, &delay);
    ReleaseLocked();
  }
  if (callback) callback(user, delay >= 0 ? 1 : 0, delay);
  return true;
}

int EchoDelayDetect::ThreadProcEx() {
  WBASE_MSG msg;
  for (;;) {
    const int got = GetMessage(50, &msg);
    if (got == 0) break;
    if (got != 1) continue;
    do {
      if (msg.type != kMsgFull) continue;
      EchoDelayCallback callback = nullptr;
      void* user = nullptr;
      int delay = -1;
      {
        WBASELIB::WAutoLock guard(&m_lock);
        if (m_count < kBufferSamples) continue;
        ReportLocked(&callback, &user, &delay);
        // Ended before the callback: it may start the next measurement.
        ReleaseLocked();
      }
      if (callback) callback(user, delay >= 0 ? 1 : 0, delay);
    } while (PeekMessage(&msg) == 1);
  }
  return 0;
}

int EchoDelayDetect::CalcDelay() {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!m_near || !m_far || !m_corr || m_count < kMinSamples) return -1;
  const int32_t n = int32_t(std::min(m_count, kBufferSamples));
  const int16_t* nearSamples = m_near.get();
  const int16_t* farSamples = m_far.get();
  for (int32_t lag = 0; lag < int32_t(kLags); ++lag) {
    const int32_t terms = n - lag;
    // Each product is divided as an integer before it is summed; a double division of
    // two exact integers truncated gives the same quotient and vectorises.
    const double divisor = double(terms);
    double sum = 0.0;
    for (int32_t j = 0; j < terms; ++j) {
      const int32_t product = int32_t(nearSamples[lag + j]) * int32_t(farSamples[j]);
      sum += std::trunc(double(product) / divisor);
    }
    m_corr[lag] = sum;
  }
  uint32_t pos = kFirstLag;
  for (uint32_t lag = kFirstLag + 1; lag < kEndLag; ++lag) {
    if (m_corr[lag] < m_corr[pos]) pos = lag;
  }
  float sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
  for (uint32_t i = 0; i < kRhoSamples; ++i) {
    // near[pos + i] is the echo of far[i]: the pair the correlation peak was found for.
    const float x = farSamples[i];
    const float y = nearSamples[pos + i];
    sx += x;
    sy += y;
    sxy += x * y;
    sxx += x * x;
    syy += y * y;
  }
  const float count = float(kRhoSamples);
  const float den = std::sqrt((sxx - sx * sx / count) * (syy - sy * sy / count));
  m_rho = den > 0 ? std::fabs((sxy - sx * sy / count) / den) : 0.0f;
  WAUDIO_LOG("EchoDetection rho = %f pos_value = %d", double(m_rho), int(pos));
  return int(pos * 1000 / m_rate);
}

float EchoDelayDetect::LastCorrelation() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_rho;
}

uint32_t EchoDelayDetect::CollectedSamples() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_count;
}

}  // namespace waudio
