#pragma once
// CAudioManagerBase: the device-independent half of an audio manager. It cuts the
// device's capture stream into 10 ms frames and builds the device's playout requests out
// of 10 ms frames, converts between the device and the application formats, keeps the
// mutes and level meters, feeds the far-end reference to an echo processor, answers the
// engine's numeric parameters, plays a test file for echo-delay detection and writes the
// optional dumps. A concrete manager supplies the device slots.
//
// Threads: the control operations run on the engine's threads and are serialised by
// m_lock. PutCaptureData runs on the capture thread and GetPlayData on the render
// thread; each takes only its own path lock (m_capLock, m_playLock), and only with
// try_lock: while a control operation holds it for a moment, the frame is dropped (capture)
// or played as silence (playout), so an audio thread never waits on a control thread.
// Mutes, switches and levels are atomics. Buffers are made in InitBeforeRun; the
// converters and the test-file scratch grow during the first frames, then are reused.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/waudio/IAECProcessor.h"
#include "Sonvix/waudio/IVolumeControl.h"
#include "Sonvix/waudiofilter/AudioWaveFormatTrans.h"
#include "Sonvix/waudiofilter/EnergyFilter.h"
#include "Sonvix/waudiofilter/PcmFormat.h"
#include "base/WLock.h"

namespace waudio {

// (user, raw flag, data, bytes): raw 1 with device-format data, 0 with application data.
using CaptureDataCallback = void (*)(void* user, int raw, const uint8_t* data, uint32_t bytes);
// (user, manager, buffer, bytes): fill the buffer with application-format data.
using PlayDataCallback = void (*)(void* user, void* manager, uint8_t* buffer, uint32_t bytes);
// (user, kind, delay): kind 2 with delay 0 when the test file ended.
using DelayDetectNotify = AECDelayDetectCallback;

class CAudioManagerBase {
 public:
  static constexpr uint32_t kFrameBufferBytes = 3840;
  static constexpr uint32_t kMaxTestFileName = 255;
  // A delay test plays seconds; more than about a minute of 48 kHz stereo is not kept.
  static constexpr uint32_t kMaxTestFileBytes = 12u << 20;
  static constexpr int kLoopbackCaptureMode = 4822;
  static constexpr int kTerminalCaptureMode = 161;

  CAudioManagerBase();
  virtual ~CAudioManagerBase();
  CAudioManagerBase(const CAudioManagerBase&) = delete;
  CAudioManagerBase& operator=(const CAudioManagerBase&) = delete;

  // Device slots. Names are wide text within capacity characters; 0 or -1.
  virtual int RealAudioGetCaptureDevsCount() = 0;
  virtual int RealGetCapDevName(int index, wchar_t* name, uint32_t capacity) = 0;
  virtual int RealGetPlayDevCount() = 0;
  virtual int RealGetPlayDevName(int index, wchar_t* name, uint32_t capacity) = 0;
  virtual int GetDefaultCapDevIndex() = 0;
  virtual int GetDefaultPlayDevIndex() = 0;
  // Fills the device format in; false refuses the device.
  virtual bool RealAudioSetCaptureDevID(int index, WAVEFORMATEX* format) = 0;
  virtual bool RealAudioSetPlayoutDevID(int index, WAVEFORMATEX* format) = 0;
  virtual void CloseCaptureDevice() = 0;
  virtual void ClosePlayDevice() = 0;
  // By default the owned echo processor (made on first use) and the owned VolumeMac.
  virtual IAECDataProc* GetAECDataProc();
  virtual IAECControl* GetAECControl();
  virtual IVolumeControl* GetVolumeControl();
  // The device's unique id, NUL-terminated within capacity bytes; empty (0) when the
  // device has none, -1 for a bad index. By default no device has one.
  virtual int RealGetCapDevUniqueId(int index, char* uid, uint32_t capacity);
  virtual int RealGetPlayDevUniqueId(int index, char* uid, uint32_t capacity);

  // Sets up the echo processing and the buffers; the format is not used. Once per manager.
  bool InitBeforeRun(const WAVEFORMATEX* format);
  bool StartCapture(int index, void* user, CaptureDataCallback callback);
  void StopCapture();
  bool StartPlay(int index, void* user, PlayDataCallback callback);
  void StopPlay();
  bool SetParam(uint32_t id, const void* value, uint32_t size);
  bool GetParam(uint32_t id, void* out, uint32_t size);
  // False when the name is refused (empty or longer than 255 characters) or detection
  // already runs. A file that cannot be opened as a regular file, or is shorter than a
  // WAV header, ends the playing of it at once, without a callback.
  bool StartDelayDetect(const char* name, uint32_t length, void* user, DelayDetectNotify callback);
  void StopDelayDetect();
  void SetEchoDelayTime(int ms);
  bool GetCapFormat(WAVEFORMATEX* out);
  int GetCapEnergy() const { return m_capMeter.GetEnergy(); }
  int GetPlayEnergy() const { return m_playMeter.GetEnergy(); }
  int StartStatistic(uint32_t timeMs);
  int StopStatistic();
  int GetStatistic(uint32_t timeMs, uint32_t* average, uint32_t* value);

  // Device input, from the concrete manager's audio threads.
  void PutCaptureData(const uint8_t* data, uint32_t bytes);
  void GetPlayData(uint8_t* buffer, uint32_t bytes);

  // The measurement of the echo control, passed on to the stored callback.
  static int DelayDetectCallback(void* manager, int kind, int delay);

  // What tests look at.
  bool IsCapturing() const { return m_capturing.load(); }
  bool IsPlaying() const { return m_playing.load(); }
  bool IsDetecting() const { return m_detecting.load(); }
  int CaptureMode() const { return m_captureMode; }
  void SetCaptureModeForTest(int mode) { m_captureMode = mode; }
  uint32_t CaptureFill();
  uint64_t DroppedCaptureCalls() const { return m_droppedCapture.load(); }

 private:
  void CreateAECProcessor();
  void ProcessCaptureFrame(const uint8_t* frame, uint32_t bytes);
  void ProducePlayFrame(uint8_t* out, uint32_t bytes);
  // Test-file bytes in the application format; *ended when the file ended (or was never
  // open), after which the file is closed and the callback told.
  // Control thread: the test file read whole and converted; false when it cannot be played.
  bool LoadTestFile(const std::string& path, std::vector<uint8_t>* pcm);
  uint32_t ReadLocalFileData(uint8_t* out, uint32_t bytes, bool* ended);
  void CloseLocalFile();
  void SetLoopbackRef(bool on);
  static bool SetConverter(audio_filter::AudioWaveFormatTrans* trans, const WAVEFORMATEX& from,
                           const WAVEFORMATEX& to);

  WBASELIB::WLock m_lock;  // control operations
  std::mutex m_capLock;    // capture path state below
  std::mutex m_playLock;   // playout path and test file state below

  std::atomic<bool> m_loopbackRef{false};
  int m_captureMode = 0;
  int m_playMode = 0;
  bool m_initialised = false;  // guarded by m_lock

  // Set in InitBeforeRun under all three locks, then only read.
  IVolumeControl* m_volume = nullptr;
  IAECDataProc* m_dataProc = nullptr;
  IAECControl* m_aecControl = nullptr;
  std::unique_ptr<IVolumeControl> m_ownedVolume;
  std::unique_ptr<IAECProcessor> m_ownedAec;
  bool m_aecTried = false;

  WAVEFORMATEX m_appFormat{};
  WAVEFORMATEX m_aecNear{};
  WAVEFORMATEX m_aecFar{};
  WAVEFORMATEX m_aecOut{};
  WAVEFORMATEX m_playDevFormat{};  // guarded by m_playLock
  WAVEFORMATEX m_capDevFormat{};   // guarded by m_capLock

  audio_filter::AudioWaveFormatTrans m_capToNear;  // capture path
  audio_filter::AudioWaveFormatTrans m_playTrans;  // playout path
  audio_filter::AudioWaveFormatTrans m_outToApp;
  audio_filter::AudioWaveFormatTrans m_capTrans;   // capture path
  audio_filter::AudioWaveFormatTrans m_farTrans;   // playout path
  audio_filter::AudioWaveFormatTrans m_capToFar;   // capture path

  audio_filter::CEnergyFilter m_capMeter;
  audio_filter::CEnergyFilter m_playMeter;

  // Capture path, guarded by m_capLock.
  int m_capIndex = -1;
  void* m_capUser = nullptr;
  CaptureDataCallback m_capCallback = nullptr;
  std::unique_ptr<uint8_t[]> m_capAccum;
  uint32_t m_capFill = 0;
  std::unique_ptr<uint8_t[]> m_capConverted;
  FILE* m_capDump = nullptr;

  // Playout path, guarded by m_playLock.
  int m_playIndex = -1;
  void* m_playUser = nullptr;
  PlayDataCallback m_playCallback = nullptr;
  std::unique_ptr<uint8_t[]> m_playScratch;
  std::unique_ptr<uint8_t[]> m_playCarry;
  uint32_t m_carryLen = 0;
  std::unique_ptr<uint8_t[]> m_farScratch;
  FILE* m_playDump = nullptr;
  void* m_detectUser = nullptr;
  DelayDetectNotify m_detectCallback = nullptr;
  std::string m_testFileName;
  std::vector<uint8_t> m_testPcm;  // the delay-test file in the application's format
  size_t m_testPos = 0;
  bool m_testLoaded = false;

  std::atomic<bool> m_capturing{false};
  std::atomic<bool> m_playing{false};
  std::atomic<bool> m_capMute{false};
  std::atomic<bool> m_playMute{false};
  std::atomic<bool> m_farRef{true};
  std::atomic<bool> m_detecting{false};
  std::atomic<uint64_t> m_droppedCapture{0};

  std::atomic<bool> m_statisticOn{false};
  std::atomic<uint32_t> m_statStart{0};
  std::atomic<uint32_t> m_statSum{0};
  std::atomic<uint32_t> m_statValue{0};
  std::atomic<uint32_t> m_statCount{0};
};

}  // namespace waudio
