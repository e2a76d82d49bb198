#pragma once
// Queue released by a play-time clock: a frame plays when the clock reaches its time
// stamp, and late frames are dropped. No lock of its own: the audio group's lock is
// held around every call.
#include <deque>

#include "Sonvix/waudiofilter/AudioSourceBuffer.h"

namespace audio_filter {

class OfflineAudioSourceBuffer : public AudioSourceBuffer {
 public:
  explicit OfflineAudioSourceBuffer(bool encoded) : AudioSourceBuffer(encoded, 0) {}
  ~OfflineAudioSourceBuffer() override;

  bool Write(const uint8_t* data, uint32_t length, uint32_t timeStamp, uint32_t durationMs) override;
  CAudioBuffer* Read() override;
  void Clear() override;
  bool IsReady() override { return true; }
  void ResetReady() override {}
  uint32_t GetCount() override { return uint32_t(m_queue.size()); }

 private:
  std::deque<CAudioBuffer*> m_queue;
};

}  // namespace audio_filter
