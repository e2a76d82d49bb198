#pragma once
// Queue released by a play-time clock: a frame plays when the clock reaches its time
// stamp, and late frames are dropped. The queue is a ring sized at creation; a full ring
// sheds its oldest frame. No lock of its own: the audio group's lock is held around
// every call.
#include "Sonvix/waudiofilter/AudioFrameRing.h"
#include "Sonvix/waudiofilter/AudioSourceBuffer.h"
#include "base/LogLimiter.h"

namespace audio_filter {

class OfflineAudioSourceBuffer : public AudioSourceBuffer {
 public:
  static constexpr uint32_t kRingFrames = 512;

  explicit OfflineAudioSourceBuffer(bool encoded) : AudioSourceBuffer(encoded, 0) {}
  ~OfflineAudioSourceBuffer() override;

  bool Write(const uint8_t* data, uint32_t length, uint32_t timeStamp, uint32_t durationMs) override;
  CAudioBuffer* Read() override;
  void Clear() override;
  bool IsReady() override { return true; }
  void ResetReady() override {}
  uint32_t GetCount() override { return m_queue.Size(); }

 private:
  AudioFrameRing m_queue{kRingFrames};
  WBASELIB::LogLimiter m_logLimit;
};

}  // namespace audio_filter
