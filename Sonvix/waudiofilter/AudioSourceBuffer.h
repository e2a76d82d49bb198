#pragma once
// The queue between a receive-side source's writer (network thread) and its reader
// (playout thread), behind one interface with two policies: real time (start delay from
// the jitter estimation, overflow at 2500 ms) and offline (frames released by a
// play-time clock). Frame records come from, and go back to, the group's pool.
#include <cstdint>

#include "Sonvix/waudiofilter/AVPlayInterfaces.h"
#include "base/WElementAllocator.h"
#include "base/WFlexBuffer.h"

namespace audio_filter {

// One queued frame: its bytes and a time stamp (offline buffers only).
class CAudioBuffer : public WBASELIB::WFlexBuffer {
 public:
  uint32_t m_timeStamp = 0;
};

using AudioBufferPool = WBASELIB::WElementAllocator<CAudioBuffer>;

class AudioSourceBuffer {
 public:
  AudioSourceBuffer(bool encoded, uint32_t sourceId) : m_encoded(encoded), m_sourceId(sourceId) {}
  virtual ~AudioSourceBuffer() = default;
  AudioSourceBuffer(const AudioSourceBuffer&) = delete;
  AudioSourceBuffer& operator=(const AudioSourceBuffer&) = delete;

  virtual bool Write(const uint8_t* data, uint32_t length, uint32_t timeStamp, uint32_t durationMs) = 0;
  // The next frame to play, or null; hand it back with FreeBuffer.
  virtual CAudioBuffer* Read() = 0;
  virtual void FreeBuffer(CAudioBuffer* buffer);
  virtual void Clear() = 0;
  virtual bool IsReady() = 0;
  virtual void ResetReady() = 0;
  virtual uint32_t GetCount() = 0;

  void SetAllocator(AudioBufferPool* pool) { m_pool = pool; }
  void SetSyncTime(IPlaySyncTime* clock) { m_clock = clock; }

 protected:
  // Duration of a queued frame: its header's duration code when encoded, else the
  // fixed frame duration. Null or headerless encoded frames count 0.
  uint32_t FrameDuration(CAudioBuffer* buffer);
  // The header's 27-bit time stamp of an encoded frame (0 when too short).
  static uint32_t FrameTimeStamp(CAudioBuffer* buffer);
  CAudioBuffer* TakeRecord(const uint8_t* data, uint32_t length);

  static constexpr uint32_t kRecordBytes = 1500;

  bool m_encoded;
  uint32_t m_fixedFrameMs = 0;
  uint32_t m_sourceId;
  AudioBufferPool* m_pool = nullptr;
  IPlaySyncTime* m_clock = nullptr;
};

}  // namespace audio_filter
