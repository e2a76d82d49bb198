/*
 * Holds frames in arrival order and lets the play clock decide when the front one leaves. Write
 * stores the time stamp that Read later compares with the clock, and a null from Read can mean no
 * clock, an empty queue or a front frame that is still early. A record returned by Read belongs to
 * the caller, who gives it back with FreeBuffer.
 */
#include "Sonvix/waudiofilter/OfflineAudioSourceBuffer.h"

#include "Sonvix/waudiofilter/WAudioFilterLog.h"
#include "base/WClock.h"

namespace audio_filter {

OfflineAudioSourceBuffer::~OfflineAudioSourceBuffer() { Clear(); }

bool OfflineAudioSourceBuffer::Write(const uint8_t* data, uint32_t length, uint32_t timeStamp,
                                     uint32_t durationMs) {
  if (!m_pool) return false;
  CAudioBuffer* record = TakeRecord(data, length);
  if (!record) return false;
  if (!m_encoded) m_fixedFrameMs = durationMs;
  record->m_timeStamp = timeStamp;
  // Runs after TakeRecord has succeeded, so a failed write costs no queued frame.
  if (m_queue.Full()) FreeBuffer(m_queue.PopFront());
  m_queue.PushBack(record);
  return true;
}

CAudioBuffer* OfflineAudioSourceBuffer::Read() {
  if (!m_clock) return nullptr;
  const uint32_t now = m_clock->GetTime();
  while (!m_queue.Empty()) {
    CAudioBuffer* record = m_queue.Front();
    const uint32_t stamp = record->m_timeStamp;
    const uint32_t duration = FrameDuration(record);
    // With stamp 1000 and duration 20 the frame plays from 1000 to 1039. At 990 the unsigned
    // difference wraps to a huge value and the next test keeps the frame queued; at 1040 both
    // tests fail and it is dropped. This test must come first, because the next one also holds at
    // 1010.
    if (now - stamp < duration + 20) return m_queue.PopFront();
    if (stamp + duration >= now) return nullptr;
    m_queue.PopFront();
    uint32_t held = 0;
    if (m_logLimit.Allow(WBASELIB::WGetTickCount(), &held))
      WAUDIOFILTER_LOG("drop on frame cur %d, pkt %d, held %d", int(now), int(stamp), int(held));
    FreeBuffer(record);
  }
  return nullptr;
}

void OfflineAudioSourceBuffer::Clear() {
  while (!m_queue.Empty()) FreeBuffer(m_queue.PopFront());
}

}  // namespace audio_filter
