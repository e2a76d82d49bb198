#pragma once
// Delay-bounded queue of live audio: playback starts once the start delay of the jitter
// estimation is queued; 2500 ms queued drops down to the start delay; a queue too deep
// for 2 seconds sheds one frame. One writer and one reader thread: the lock guards the
// queue, the delay, the started flag and the estimator, and nothing is called under it
// but the pool.
#include <deque>

#include "Sonvix/waudiofilter/AudioSourceBuffer.h"
#include "Sonvix/waudiofilter/JitterEstimation.h"
#include "base/WLock.h"

namespace audio_filter {

class RealTimeAudioSourceBuffer : public AudioSourceBuffer {
 public:
  static constexpr uint32_t kMaxDelayMs = 2500;

  RealTimeAudioSourceBuffer(bool encoded, uint32_t sourceId) : AudioSourceBuffer(encoded, sourceId) {}
  ~RealTimeAudioSourceBuffer() override;

  bool Write(const uint8_t* data, uint32_t length, uint32_t timeStamp, uint32_t durationMs) override;
  CAudioBuffer* Read() override;
  void Clear() override;
  bool IsReady() override;
  void ResetReady() override;
  uint32_t GetCount() override;

  // 0: drop the oldest frame; 1: drop all; 2: drop oldest frames down to the start delay.
  void ReduceBuffer(int mode);

  uint32_t BufferDelay();
  uint32_t StartDelay();

 private:
  void DropOldest();

  WBASELIB::WLock m_lock;
  std::deque<CAudioBuffer*> m_queue;
  uint32_t m_bufferDelay = 0;
  bool m_started = false;
  CJitterEstimation m_jitter;
};

}  // namespace audio_filter
