#include "Sonvix/waudiofilter/RealTimeAudioSourceBuffer.h"

#include "Sonvix/waudiofilter/WAudioFilterLog.h"
#include "base/WClock.h"

namespace audio_filter {

RealTimeAudioSourceBuffer::~RealTimeAudioSourceBuffer() {
  WBASELIB::WAutoLock guard(&m_lock);
  while (!m_queue.Empty()) DropOldest();
}

bool RealTimeAudioSourceBuffer::Write(const uint8_t* data, uint32_t length, uint32_t timeStamp,
                                      uint32_t durationMs) {
  if (!m_pool) return false;
  CAudioBuffer* record = TakeRecord(data, length);
  if (!record) return false;
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_bufferDelay >= kMaxDelayMs || m_queue.Full()) {
    uint32_t held = 0;
    if (m_logLimit.Allow(WBASELIB::WGetTickCount(), &held))
      WAUDIOFILTER_LOG("RealTimeAudioSourceBuffer Buffer Overflow,BufferDelay=%d, MaxDelay=%d, sourceid=%d, held=%d",
                       int(m_bufferDelay), int(kMaxDelayMs), int(m_sourceId), int(held));
    ReduceLocked(2);
    // A ring full of frames shorter than their share of the delay sheds the oldest.
    if (m_queue.Full()) DropOldest();
  }
  m_queue.PushBack(record);
  m_bufferDelay += durationMs;
  if (m_encoded) m_newestStamp = FrameTimeStamp(record);
  if (!m_encoded) m_fixedFrameMs = durationMs;
  if (!m_started && m_bufferDelay >= m_jitter.GetStartDelay()) {
    m_started = true;
    m_playing = false;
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
    if (m_queue.Empty()) return nullptr;
    // A reader that comes late, or a backlog handed over at once, would otherwise keep
    // the whole backlog as delay: the 2-second shedding takes a minute to work off a second.
    if (m_started && !m_playing) {
      m_playing = true;
      TrimToNeedLocked();
    }
    record = m_queue.PopFront();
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
  CAudioBuffer* record = m_queue.PopFront();
  const uint32_t duration = FrameDuration(record);
  m_bufferDelay = duration > m_bufferDelay ? 0 : m_bufferDelay - duration;
  FreeBuffer(record);
}

void RealTimeAudioSourceBuffer::TrimToNeedLocked() {
  if (!m_encoded || m_queue.Empty()) return;
  // Sent over longer than any start delay and all still queued when the reader starts (a
  // stream handed over at once when its reader subscribed, or a reader come late): the
  // oldest is late by that span. Packets made together, as from a file, are no backlog.
  const uint32_t span = (m_newestStamp - FrameTimeStamp(m_queue.Front())) & kAudioTimeStampMask;
  if (span <= CJitterEstimation::kMaxStartDelayMs) return;
  const uint32_t before = m_bufferDelay;
  // Down to the depth the 2-second shedding would settle at, never below it.
  const uint32_t keep = m_jitter.NeedDelay();
  while (m_queue.Size() > 1) {
    const uint32_t oldest = FrameDuration(m_queue.Front());
    if (m_bufferDelay < keep + oldest) break;
    DropOldest();
  }
  uint32_t held = 0;
  if (m_bufferDelay != before && m_logLimit.Allow(WBASELIB::WGetTickCount(), &held))
    WAUDIOFILTER_LOG("RealTimeAudioSourceBuffer late start sourceid:%d, bufferDelay:%d, kept:%d, held=%d",
                     int(m_sourceId), int(before), int(m_bufferDelay), int(held));
}

void RealTimeAudioSourceBuffer::ReduceBuffer(int mode) {
  WBASELIB::WAutoLock guard(&m_lock);
  ReduceLocked(mode);
}

void RealTimeAudioSourceBuffer::ReduceLocked(int mode) {
  uint32_t held = 0;
  if (mode != 1 && m_logLimit.Allow(WBASELIB::WGetTickCount(), &held))
    WAUDIOFILTER_LOG("EncodedAudioSource ReduceBuffer sourceid:%d, currentDelay:%d, held=%d", int(m_sourceId),
                     int(m_bufferDelay), int(held));
  if (mode == 0) {
    if (!m_queue.Empty()) DropOldest();
  } else if (mode == 1) {
    while (!m_queue.Empty()) DropOldest();
  } else if (mode == 2) {
    while (!m_queue.Empty() && m_bufferDelay > m_jitter.GetStartDelay()) DropOldest();
  }
  if (m_queue.Empty()) m_bufferDelay = 0;
}

void RealTimeAudioSourceBuffer::Clear() {
  WBASELIB::WAutoLock guard(&m_lock);
  ReduceLocked(1);
  m_jitter.Reset();
  m_started = false;
  m_playing = false;
}

bool RealTimeAudioSourceBuffer::IsReady() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_started;
}

void RealTimeAudioSourceBuffer::ResetReady() {
  WBASELIB::WAutoLock guard(&m_lock);
  m_started = false;
  m_playing = false;
}

uint32_t RealTimeAudioSourceBuffer::GetCount() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_queue.Size();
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
