#pragma once
// The audio engine of the SDK: one capture and one playout channel, the echo canceller
// between them, the device lists, the microphone gain control and the settings saved per
// device pair. The capture channel's frames are processed on the serial queue
// "AECQueue" (echo cancellation, noise suppression, gain control, the muted start) and
// then handed to the capture callback; the playout channel's requests pull 20 ms chunks
// from the playout callback on the render thread, keep about 90 ms in the speaker ring and
// hand every chunk to the echo canceller as its far-end reference at once. Each direction
// starts once the other has run, unless the other's device is missing or failed: then it
// runs on its own clock, and the canceller passes the microphone through while no
// playout gives it a reference. A direction that stops later (half a second without its
// calls while the other's go on) is treated the same way and reported once.
// Threads: the control operations run on the caller's threads; reset and pause do their
// work on "AECQueue", so the per-frame state has one owner. The render path takes no lock
// a control thread holds. The device arrays are guarded by their own lock, which the
// change handler releases before it calls the device-change callback.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "media_processor/audio_device/AecQueue.h"
#include "media_processor/audio_device/AudioDeviceMgr.h"
#include "media_processor/audio_device/AudioLimiter.h"
#include "media_processor/audio_device/AudioSettings.h"
#include "media_processor/audio_device/AudioUnitSinkChan.h"
#include "media_processor/audio_device/AudioUnitSourceChan.h"
#include "media_processor/audio_device/AudioVolumeControl.h"
#include "media_processor/audio_device/ClkRatioEstimator.h"
#include "media_processor/audio_device/RingBuffer.h"

class CAEC;
struct AudioResampler;
struct RnnDenoiseState;

using RealAudioCaptureCallback = void (*)(int16_t* samples, int count, int channels);
using RealAudioPlayoutCallback = void (*)(uint8_t* buffer, int* length, int* samples);
using RealAudioDeviceChangeCallback = void (*)();

class AudioUnitCapture : public AudioUnitOutputChanDelegate,
                         public AudioUnitInputChanDelegate,
                         public std::enable_shared_from_this<AudioUnitCapture> {
 public:
  static constexpr int kFrameBytes = 1920;
  static constexpr int kFrameSamples = 960;
  static constexpr int kSpeakerLead = 8640;
  static constexpr int kMutedFrames = 51;

  // dataFolder ends with '/': where the settings and state files live; empty means the
  // client's data folder. Null when the engine's parts cannot be made.
  static std::shared_ptr<AudioUnitCapture> Create(const std::string& dataFolder = {});
  // The process's engine, made on first use; it lives until the process ends.
  static AudioUnitCapture* sharedAudioUnitCapture();
  ~AudioUnitCapture() override;

  void setCallback(RealAudioCaptureCallback capture, RealAudioPlayoutCallback playout,
                   RealAudioDeviceChangeCallback deviceChange);
  void enable_ANS(bool on) { m_enableRnn.store(on); }
  void enable_AEC(bool on) { m_enableAec.store(on); }
  bool ansEnabled() const { return m_enableRnn.load(); }
  bool aecEnabled() const { return m_enableAec.load(); }
  void muteMicrophone(bool mute);

  // Device arrays and change listener, without starting anything.
  void initialize();
  // Stops listening and forgets the callbacks and arrays; a device-change call running
  // on the backend's thread has finished when this returns (unless it is that call).
  void uninitialize();
  int runAudioUnit();
  int stopAudioUnit();
  int resetAudioUnit();
  int pauseAudioUnit();

  int getCaptureDeviceCount();
  int getPlaybackDeviceCount();
  // Copies the name's bytes without a terminator; false for no array or a bad index.
  bool getCaptureDeviceName(int index, char* name);
  bool getPlaybackDeviceName(int index, char* name);
  // The device's unique id, NUL-terminated within size bytes; false as for the names.
  bool getCaptureDeviceUID(int index, char* uid, int size);
  bool getPlaybackDeviceUID(int index, char* uid, int size);
  // True when the device changed (and the engine was reset).
  bool setCaptureDeviceID(int index);
  bool setPlaybackDeviceID(int index);
  // 0..100; false when out of range or not applied.
  bool setPlaybackVolume(int volume);
  bool setCaptureVolume(int volume);
  void setMicGainControl(bool on);

  bool SaveAudioSettings(bool writeFile);
  bool RestoreSavedAudioSettings();

  // Channel delegates.
  void outputAudioBuffer(void* bytes, unsigned length, unsigned rate) override;
  void getAudioData(void* buffer, unsigned length, unsigned rate) override;
  void MicDataProcess(const uint8_t* frame, int length);

  // For tools and tests.
  void WaitForQueue() { m_queue.Flush(); }
  CAEC* aec() const { return m_aec.load(); }
  float maxErle() const { return m_maxErle.load(); }
  uint32_t currentMicID() const { return m_curMicId.load(); }
  uint32_t currentSpkID() const { return m_curSpkId.load(); }
  int speakerRingFill();
  uint64_t resets() const { return m_resets.load(); }
  uint64_t pauses() const { return m_pauses.load(); }
  // Capture frames dropped because the queue was full.
  uint64_t droppedFrames() const { return m_queue.DroppedFrames(); }
  AudioUnitSourceChan* sourceChan() { return m_srcChan.get(); }
  AudioUnitSinkChan* sinkChan() { return m_sinkChan.get(); }
  // Runs on "AECQueue" and waits: the settings state belongs to that thread.
  void WithSettings(const std::function<void(AudioSettingsContext*)>& task);

 private:
  explicit AudioUnitCapture(const std::string& dataFolder);
  bool Init();
  static void OnAudioDeviceChanged(void* engine);
  void BuildArrays();
  void FreeArrays();
  void InitRingbuffer();
  void ReleaseRingbuffer();
  // Control threads: the names of the devices in use into the settings' buffers.
  void UpdateCurrentAudioDeviceName();
  bool SaveOnQueue(bool writeFile);
  bool RestoreOnQueue();
  bool SelectDevice(bool input, int index);
  bool DeviceUID(bool input, int index, char* uid, int size);
  // The render and capture threads only note what to log (the log takes a lock and
  // writes a file); "AECQueue" writes the lines.
  void NoteRenderLog(uint32_t line);
  void WriteNotedLogs();

  const std::string m_folder;
  std::atomic<bool> m_enableRnn{true};
  std::atomic<bool> m_enableAec{true};
  std::atomic<bool> m_micRunning{false};
  std::atomic<bool> m_spkRunning{false};
  // The direction's device opened and started; a missing one is not waited for.
  std::atomic<bool> m_micPresent{false};
  std::atomic<bool> m_spkPresent{false};
  // A direction that stops while the other goes on (its device removed or failed): each
  // side counts the other's calls and, after half a second without one, stops waiting for
  // it and notes the loss, reported once an open.
  std::atomic<uint64_t> m_captureCalls{0};
  std::atomic<uint64_t> m_playoutCalls{0};
  std::atomic<uint64_t> m_captureSeenPlayouts{0};  // capture thread
  std::atomic<int> m_framesWithoutPlayout{0};      // capture thread
  std::atomic<uint64_t> m_playoutSeenCaptures{0};  // render thread
  std::atomic<int> m_samplesWithoutCapture{0};     // render thread
  std::atomic<bool> m_micLossReported{false};
  std::atomic<bool> m_spkLossReported{false};
  std::atomic<uint32_t> m_notedLosses{0};  // one bit per direction
  std::atomic<uint32_t> m_curMicId{0};
  std::atomic<uint32_t> m_curSpkId{0};
  std::atomic<float> m_maxErle{0};
  std::atomic<float> m_playoutScale{1.0f};
  std::atomic<uint64_t> m_resets{0};
  std::atomic<uint64_t> m_pauses{0};
  std::atomic<RealAudioCaptureCallback> m_capCb{nullptr};
  std::atomic<RealAudioPlayoutCallback> m_playCb{nullptr};
  std::atomic<RealAudioDeviceChangeCallback> m_devCb{nullptr};
  std::atomic<CAEC*> m_aec{nullptr};

  // "AECQueue" only (or while it is idle).
  bool m_speechDetected = false;
  bool m_doubleTalk = false;
  int m_frameCount = 0;
  int m_micDataCount = 0;
  AudioSettingsContext m_settings;
  AudioResampler* m_resampler = nullptr;
  RnnDenoiseState* m_rnn = nullptr;
  AudioVolumeControl m_volume{};

  ClkRatioEstimator m_clock{};
  AudioLimiter m_limiter{};
  AudioDeviceMgr* m_deviceMgr = nullptr;
  bool m_listening = false;

  std::mutex m_devMutex;  // guards the two arrays
  AudioDeviceArray* m_inputArray = nullptr;
  AudioDeviceArray* m_outputArray = nullptr;

  // Set up at open while no unit runs; used by the render thread.
  _ring_buffer_internal* m_spkRing = nullptr;
  _ring_buffer_internal* m_aecRing = nullptr;
  std::atomic<uint32_t> m_renderLogs{0};
  std::atomic<uint32_t> m_captureLogs{0};
  std::atomic<uint32_t> m_clipLogs{0};
  std::atomic<uint32_t> m_notedRenderLines{0};  // one bit per render line
  std::atomic<int64_t> m_notedBadLength{-1};    // -1: none

  std::unique_ptr<AudioUnitSinkChan> m_sinkChan;
  std::unique_ptr<AudioUnitSourceChan> m_srcChan;
  AecQueue m_queue;
};
