#pragma once
// RealAudioManager: the audio manager over the audio SDK's function interface. It lists
// and selects the SDK's devices (entry 0 is the system default, entries 1..n the SDK's
// devices), and answers as its own echo control, data processor and volume control:
// echo cancellation, noise suppression and gain control run inside the SDK.
// The SDK's three callbacks reach the current real manager through the module
// (WAudioModule.h), which keeps a manager alive while a callback is inside it.
// Threads: switch changes hold m_configLock, device selection m_deviceLock; neither is
// taken on an audio thread.
#include <atomic>
#include <cstdint>

#include "Sonvix/waudio/AudioManagerBase.h"
#include "Sonvix/waudio/IAECProcessor.h"
#include "Sonvix/waudio/IVolumeControl.h"
#include "base/WLock.h"

namespace waudio {

class RealAudioManager : public CAudioManagerBase, public IAECControl, public IAECDataProc, public IVolumeControl {
 public:
  // The fixed names of entry 0.
  static const wchar_t* const kDefaultCaptureName;
  static const wchar_t* const kDefaultPlayName;

  RealAudioManager(bool use48k, bool stereo);
  ~RealAudioManager() override;

  // Prepares the SDK's device lists and sets its switches on; the cached switches follow.
  void InitAudioManager();

  int RealAudioGetCaptureDevsCount() override;
  int RealGetCapDevName(int index, wchar_t* name, uint32_t capacity) override;
  int RealGetPlayDevCount() override;
  int RealGetPlayDevName(int index, wchar_t* name, uint32_t capacity) override;
  int GetDefaultCapDevIndex() override { return 0; }
  int GetDefaultPlayDevIndex() override { return 0; }
  bool RealAudioSetCaptureDevID(int index, WAVEFORMATEX* format) override;
  bool RealAudioSetPlayoutDevID(int index, WAVEFORMATEX* format) override;
  void CloseCaptureDevice() override {}
  void ClosePlayDevice() override {}
  IAECDataProc* GetAECDataProc() override { return this; }
  IAECControl* GetAECControl() override { return this; }
  IVolumeControl* GetVolumeControl() override { return this; }
  int RealGetCapDevUniqueId(int index, char* uid, uint32_t capacity) override;
  int RealGetPlayDevUniqueId(int index, char* uid, uint32_t capacity) override;

  // IAECControl.
  bool Init(WAVEFORMATEX*, WAVEFORMATEX*, WAVEFORMATEX*) override { return true; }
  void Reset() override {}
  int GetAEC() override { return m_nAEC.load(); }
  void SetAEC(int on) override;
  int GetAGC() override { return m_nAGC.load(); }
  void SetAGC(int on) override;
  int GetANS() override { return m_nANS.load(); }
  void SetANS(int on) override;
  int GetVAD() override { return m_nVAD.load(); }
  void SetVAD(int on) override { m_nVAD.store(on); }
  int GetCapVolumeAutoAdjust() override { return m_capVolumeAuto.load(); }
  // Lets the SDK raise and lower the microphone's hardware volume.
  void SetCapVolumeAutoAdjust(int on) override;
  void SetUpdateDelay(int) override {}
  void StartDelayDetect(void*, AECDelayDetectCallback) override {}
  int StopDelayDetect() override { return 0; }
  void SetEchoDelayTime(int) override {}
  void SetLoopbackRef(int) override {}
  int64_t GetStatistic() override { return 0; }

  // IAECDataProc: the SDK does the processing.
  void ProcessCaptureData(const int16_t*, uint32_t, int16_t*, void*) override {}
  void PutPlayData(const int16_t*, uint32_t) override {}

  // IVolumeControl. The setters pass the volume to the SDK; the getters answer the last
  // volume the SDK took (full scale until one is set).
  int OpenSpeaker(uint32_t) override { return 1; }
  int CloseSpeaker() override { return 1; }
  int SetSpeakerMute(int) override { return 0; }
  int SpeakerMute(bool*) override { return 0; }
  int SetSpeakerVolume(uint32_t volume) override;
  int SpeakerVolume(uint32_t* volume) override;
  uint32_t MaxSpeakerVolume() override { return 65535; }
  uint32_t MinSpeakerVolume() override { return 0; }
  int OpenMicrophone(uint32_t) override { return 1; }
  int CloseMicrophone() override { return 1; }
  int SetMicrophoneMute(int) override { return 0; }
  int MicrophoneMute(bool*) override { return 0; }
  int SetMicrophoneVolume(uint32_t volume) override;
  int MicrophoneVolume(uint32_t* volume) override;
  uint32_t MaxMicrophoneVolume() override { return 65535; }
  uint32_t MinMicrophoneVolume() override { return 0; }
  int SelectInputByType(int) override { return 0; }
  int GetInputType(int*) override { return 0; }

  // The SDK's callbacks, handed to OpenRealAudioEngine.
  static void OnCaptureData(int16_t* samples, int count, int channels);
  static void OnPlayoutData(uint8_t* buffer, int* length, int* samples);
  static void OnDeviceChange();

  bool Use48k() const { return m_use48k; }
  bool Stereo() const { return m_stereo; }

 private:
  // Stores the switch and sends all three to the SDK when it changed.
  void ChangeSwitch(std::atomic<int>& stored, int on, const char* logFormat);
  static int DeviceCount(int sdkCount);
  static int DeviceName(bool capture, int index, wchar_t* name, uint32_t capacity);
  static void FillDeviceFormat(WAVEFORMATEX* format);

  const bool m_use48k;
  const bool m_stereo;
  std::atomic<int> m_nAEC{0};
  std::atomic<int> m_nAGC{0};
  std::atomic<int> m_nANS{0};
  std::atomic<int> m_nVAD{0};
  std::atomic<int> m_capVolumeAuto{0};
  WBASELIB::WLock m_configLock;
  // On: the volume setters reach the SDK.
  const bool m_volumePassThrough = true;
  std::atomic<uint32_t> m_speakerVolume{65535};
  std::atomic<uint32_t> m_microphoneVolume{65535};
  int m_pSpeakerId = 0;      // guarded by m_deviceLock
  int m_pMicrophoneId = 0;   // guarded by m_deviceLock
  WBASELIB::WLock m_deviceLock;
};

}  // namespace waudio
