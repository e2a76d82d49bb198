#pragma once
// The playout channel: one output stream of the audio platform layer at 48 kHz mono
// 16-bit, bound to a playout device, filled by asking the delegate for data on the
// stream's render thread. Configuration, start, stop and device change run on the
// owner's thread; isMuted and the delegate may be set from any thread. The render
// thread never waits for the delegate's lock: when a setter holds it, that request
// plays silence and is counted.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/audio/AudioBackend.h"

class AudioUnitInputChanDelegate {
 public:
  virtual ~AudioUnitInputChanDelegate() = default;
  // Fill length bytes of 16-bit mono at rate; called on the render thread.
  virtual void getAudioData(void* buffer, unsigned length, unsigned rate) = 0;
};

class AudioUnitSinkChan {
 public:
  AudioUnitSinkChan() = default;
  ~AudioUnitSinkChan();
  AudioUnitSinkChan(const AudioUnitSinkChan&) = delete;
  AudioUnitSinkChan& operator=(const AudioUnitSinkChan&) = delete;

  // 0 when the unit is bound, formatted and ready to start; non-zero when no output
  // device can be had or the stream format is refused.
  int configAudioUnitforSink();
  int startAudioUnit();
  // 0 without a unit or after a clean stop, 1 when the stream did not close cleanly.
  int stopAudioUnit();
  int deleteAudioUnit();
  uint32_t getCurrentSpkID() const { return m_outputDevice; }
  // false when no device is bound yet or id is already in use.
  bool setPlaybackDevice(uint32_t id);
  void getAudioData(void* buffer, unsigned length, unsigned rate);
  // Requests that played silence because the delegate was being set at that moment.
  uint64_t contendedRequests() const { return m_contended.load(); }
  // The lock a delegate setter holds, so a test can hold it across a render request.
  std::mutex& delegateLockForTest() { return m_delegateMutex; }

  void setMuted(bool muted) { m_muted = muted; }
  bool isMuted() const { return m_muted; }
  void setInputDelegate(std::weak_ptr<AudioUnitInputChanDelegate> delegate);
  bool hasUnit() const { return m_unit != nullptr; }

  static constexpr int kFramesPerPeriod = 512;

  // The render callback: splits a request into 1024-byte asks when it is a whole number of
  // 512-frame blocks.
  void Render(int16_t* buffer, int frames);

 private:
  std::unique_ptr<platform::audio::AudioStream> m_unit;
  uint32_t m_outputDevice = 0;
  std::atomic<bool> m_muted{false};
  std::mutex m_delegateMutex;  // guards m_delegate
  std::weak_ptr<AudioUnitInputChanDelegate> m_delegate;
  std::atomic<uint64_t> m_contended{0};
};
