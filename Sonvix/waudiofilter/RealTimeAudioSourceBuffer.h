#pragma once
// Delay-bounded queue of live audio: playback starts once the start delay of the jitter
// estimation is queued; 2500 ms queued drops down to the start delay; a queue too deep
// for 2 seconds sheds one frame. The queue is a ring sized at creation (a full ring
// sheds its oldest frame), so neither side allocates once the pool is warm. One writer
// and one reader thread: the lock guards the queue, the delay, the started flag, the
// estimator and the log limiter, and nothing is called under it but the pool.
#include "Sonvix/waudiofilter/AudioFrameRing.h"
#include "Sonvix/waudiofilter/AudioSourceBuffer.h"
#include "Sonvix/waudiofilter/JitterEstimation.h"
#include "base/LogLimiter.h"
#include "base/WLock.h"

namespace audio_filter {

class RealTimeAudioSourceBuffer : public AudioSourceBuffer {
 public:
  static constexpr uint32_t kMaxDelayMs = 2500;
  // 2500 ms of 10 ms packets with room to spare; raw frames shorter than that shed the oldest.
  static constexpr uint32_t kRingFrames = 512;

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
  void ReduceLocked(int mode);
  void TrimToNeedLocked();

  WBASELIB::WLock m_lock;
  AudioFrameRing m_queue{kRingFrames};
  WBASELIB::LogLimiter m_logLimit;
  uint32_t m_bufferDelay = 0;
  bool m_started = false;
  // The reader has taken a frame since playback last started.
  bool m_playing = false;
  uint32_t m_newestStamp = 0;  // the sender's time of the last packet queued
  CJitterEstimation m_jitter;
};

}  // namespace audio_filter
