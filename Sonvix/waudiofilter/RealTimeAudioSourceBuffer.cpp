#include "Sonvix/waudiofilter/RealTimeAudioSourceBuffer.h"

#include "Sonvix/waudiofilter/WAudioFilterLog.h"
#include "base/WClock.h"

namespace audio_filter {

RealTimeAudioSourceBuffer::~RealTimeAudioSourceBuffer() {
  WBASELIB::WAutoLock guard(&m_lock);
  while (!m_queue.empty()) DropOldest();
}

bool RealTimeAudioSourceBuffer::Write(const uint8_t* data, uint32_t length, uint32_t timeStamp,
                                      uint32_t durationMs) {
  if (!m_pool) return false;
  if (BufferDelay() >= kMaxDelayMs) {
    WAUDIOFILTER_LOG("RealTimeAudioSourceBuffer Buffer Overflow,BufferDelay=%d, MaxDelay=%d, sourceid=%d",
                     int(BufferDelay()), int(kMaxDelayMs), int(m_sourceId));
    ReduceBuffer(2);
  }
  CAudioBuffer* record = TakeRecord(data, length);
  if (!record) return false;
  WBASELIB::WAutoLock guard(&m_lock);
  m_queue.push_back(record);
  m_bufferDelay += durationMs;
  if (!m_encoded) m_fixedFrameMs = durationMs;
  if (!m_started && m_bufferDelay >= m_jitter.GetStartDelay()) {
    m_started = true;
    m_jitter.OnStartPlay();
  }
  m_jitter.Update(timeStamp, durationMs);
  return true;
}

CAudioBuffer* RealTimeAudioSourceBuffer::Read() {
  if (!m_pool) return nullptr;
  bool reduce = false;
  CAudioBuffer* record = nullptr;
  uint32_t playTime = 0;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (m_queue.empty()) return nullptr;
    record = m_queue.front();
    m_queue.pop_front();
    const uint32_t duration = FrameDuration(record);
    playTime = m_encoded ? FrameTimeStamp(record) : WBASELIB::WGetTickCount();
    m_bufferDelay = duration > m_bufferDelay ? 0 : m_bufferDelay - duration;
    reduce = m_jitter.AdjustBuffer(m_bufferDelay);
  }
  // The clock is called outside the lock: it has a lock of its own.
  if (m_clock) m_clock->SetTime(playTime);
  if (reduce) ReduceBuffer(0);
  return record;
}

void RealTimeAudioSourceBuffer::DropOldest() {
  CAudioBuffer* record = m_queue.front();
  m_queue.pop_front();
  const uint32_t duration = FrameDuration(record);
  m_bufferDelay = duration > m_bufferDelay ? 0 : m_bufferDelay - duration;
  FreeBuffer(record);
}

void RealTimeAudioSourceBuffer::ReduceBuffer(int mode) {
  WAUDIOFILTER_LOG("EncodedAudioSource ReduceBuffer sourceid:%d, currentDelay:%d", int(m_sourceId),
                   int(BufferDelay()));
  WBASELIB::WAutoLock guard(&m_lock);
  if (mode == 0) {
    if (!m_queue.empty()) DropOldest();
  } else if (mode == 1) {
    while (!m_queue.empty()) DropOldest();
  } else if (mode == 2) {
    while (!m_queue.empty() && m_bufferDelay > m_jitter.GetStartDelay()) DropOldest();
  }
  if (m_queue.empty()) m_bufferDelay = 0;
}

void RealTimeAudioSourceBuffer::Clear() {
  ReduceBuffer(1);
  WBASELIB::WAutoLock guard(&m_lock);
  m_jitter.Reset();
  m_started = false;
}

bool RealTimeAudioSourceBuffer::IsReady() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_started;
}

void RealTimeAudioSourceBuffer::ResetReady() {
  WBASELIB::WAutoLock guard(&m_lock);
  m_started = false;
}

uint32_t RealTimeAudioSourceBuffer::GetCount() {
  WBASELIB::WAutoLock guard(&m_lock);
  return uint32_t(m_queue.size());
}

uint32_t RealTimeAudioSourceBuffer::BufferDelay() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_bufferDelay;
}

uint32_t RealTimeAudioSourceBuffer::StartDelay() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_jitter.GetStartDelay();
}

}  // namespace audio_filter
