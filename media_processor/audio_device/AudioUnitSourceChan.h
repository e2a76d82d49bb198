#pragma once
// The capture channel: one input stream of the audio platform layer on the microphone,
// at the device's own rate, converted to 48 kHz mono 16-bit when it differs, cut into
// 20 ms frames of 960 samples that go to the delegate on the stream's capture thread.
// Configuration, start, stop and device change run on the owner's thread; isMuted and
// the delegate may be set from any thread. The capture thread never waits for the
// delegate's lock: a frame that meets a setter holding it is dropped and counted.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "media_processor/audio_device/RingBuffer.h"
#include "platform/audio/AudioBackend.h"

struct SwrContext;

class AudioUnitOutputChanDelegate {
 public:
  virtual ~AudioUnitOutputChanDelegate() = default;
  // One frame of length bytes of 16-bit mono at rate; the bytes are reused for the next
  // frame, so a receiver that keeps them copies them.
  virtual void outputAudioBuffer(void* bytes, unsigned length, unsigned rate) = 0;
};

class AudioUnitSourceChan {
 public:
  AudioUnitSourceChan() = default;
  ~AudioUnitSourceChan();
  AudioUnitSourceChan(const AudioUnitSourceChan&) = delete;
  AudioUnitSourceChan& operator=(const AudioUnitSourceChan&) = delete;

  // 0 when the stream is bound, its buffers and converter exist and it is ready to start
  // (the default input device is taken the first time); non-zero otherwise, and then the
  // channel refuses to start. Releases what a previous configuration held.
  int configAudioUnitforSource();
  // Non-zero without a configured stream or when it does not start.
  int startAudioUnit();
  // Stops and closes the stream; 0 without one or after a clean close.
  int stopAudioUnit();
  int deleteAudioUnit();
  // false when no device is chosen yet or id is the current one.
  bool setCaptureDevice(uint32_t id);
  uint32_t getCurrentMicID() const { return m_inputDevice; }
  uint32_t inputDevice() const { return m_inputDevice; }
  void setInputDevice(uint32_t id) { m_inputDevice = id; }
  bool isMuted() const { return m_muted; }
  void setIsMuted(bool muted) { m_muted = muted; }
  void setDelegate(std::weak_ptr<AudioUnitOutputChanDelegate> delegate);
  int sampleRate() const { return m_sampleRate; }
  int ioBufferFrames() const { return m_nFrameSize; }
  // Frames dropped because the delegate was being set at that moment.
  uint64_t contendedFrames() const { return m_contended.load(); }

  // Zeroes the bytes while muted, then hands them to the delegate with 48000.
  void outputAudioBuffer(void* bytes, unsigned length);
  // The capture callback: frames samples at the device rate, time stamped now.
  void Capture(const int16_t* samples, int frames);

  static constexpr int kFrameBytes = 1920;
  static constexpr int kMaxCallbackFrames = 4096;

 private:
  void ReleaseBuffers();
  bool InitBuffers();

  std::unique_ptr<platform::audio::AudioStream> m_unit;
  bool m_buffersReady = false;
  uint32_t m_inputDevice = 0;
  int m_sampleRate = 0;
  int m_nFrameSize = 0;  // I/O buffer size in frames
  int m_nFrameSizeInSamples = 0;
  int m_nAudBufSizeInSamples = 0;
  int m_nMainMicFrameSize = 0;
  _ring_buffer_internal m_ring{};  // 48 kHz samples waiting to be framed
  bool m_ringReady = false;
  SwrContext* m_converter = nullptr;
  int16_t* m_staging = nullptr;  // one callback's 48 kHz samples
  int m_stagingSamples = 0;
  uint8_t m_frame[kFrameBytes] = {};
  std::atomic<bool> m_muted{false};
  std::mutex m_delegateMutex;  // guards m_delegate
  std::weak_ptr<AudioUnitOutputChanDelegate> m_delegate;
  std::atomic<uint64_t> m_contended{0};
};
