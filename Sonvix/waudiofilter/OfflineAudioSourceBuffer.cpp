#include "Sonvix/waudiofilter/OfflineAudioSourceBuffer.h"

#include "Sonvix/waudiofilter/WAudioFilterLog.h"

namespace audio_filter {

OfflineAudioSourceBuffer::~OfflineAudioSourceBuffer() { Clear(); }

bool OfflineAudioSourceBuffer::Write(const uint8_t* data, uint32_t length, uint32_t timeStamp,
                                     uint32_t durationMs) {
  if (!m_pool) return false;
  CAudioBuffer* record = TakeRecord(data, length);
  if (!record) return false;
  if (!m_encoded) m_fixedFrameMs = durationMs;
  record->m_timeStamp = timeStamp;
  m_queue.push_back(record);
  return true;
}

CAudioBuffer* OfflineAudioSourceBuffer::Read() {
  if (!m_clock) return nullptr;
  const uint32_t now = m_clock->GetTime();
  while (!m_queue.empty()) {
    CAudioBuffer* record = m_queue.front();
    const uint32_t stamp = record->m_timeStamp;
    const uint32_t duration = FrameDuration(record);
    if (now - stamp < duration + 20) {
      m_queue.pop_front();
      return record;
    }
    if (stamp + duration >= now) return nullptr;
    m_queue.pop_front();
    WAUDIOFILTER_LOG("drop on frame cur %d, pkt %d", int(now), int(stamp));
    FreeBuffer(record);
  }
  return nullptr;
}

void OfflineAudioSourceBuffer::Clear() {
  while (!m_queue.empty()) {
    FreeBuffer(m_queue.front());
    m_queue.pop_front();
  }
}

}  // namespace audio_filter
