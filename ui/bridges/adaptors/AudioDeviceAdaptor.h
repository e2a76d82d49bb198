#pragma once
// The interface's way to the room's audio device: device lists, capture and playout,
// volumes, mutes, energies, playout sources, raw-data sinks and the two warnings. It
// holds no audio state: each call goes straight to the device and answers its result.
// The device belongs to the container; the adaptor keeps a plain pointer that room exit
// (kNotificationExitRoom) clears for good, after which every operation answers 0 (or NO)
// and calls nothing. A new room needs a new adaptor.
//
// Threads: main thread only.
#include <cstdint>
#include <memory>

#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "ui/bridges/adaptors/AudioDataSinkAdaptor.h"
#include "ui/bridges/adaptors/AudioDeviceDelegate.h"
#include "ui/bridges/adaptors/AudioDeviceNotify.h"
#include "ui/bridges/objects/ConfigObjects.h"

class AudioDeviceAdaptor final : public AudioDeviceDelegate {
 public:
  // Null when the container has no audio device.
  static std::unique_ptr<AudioDeviceAdaptor> init();
  explicit AudioDeviceAdaptor(IAudioDevice* device);
  ~AudioDeviceAdaptor();
  AudioDeviceAdaptor(const AudioDeviceAdaptor&) = delete;
  AudioDeviceAdaptor& operator=(const AudioDeviceAdaptor&) = delete;

  // Makes a notify for the delegate and registers it with the device.
  void configAudioDeviceNotify(std::weak_ptr<AudioDeviceDelegate> delegate);
  // Parameter 4130: 1 for any non-zero value, else 0.
  int32_t howldetectEnbale(int64_t enable);

  int32_t getCapDevicesCount();
  int32_t getPlayDevicesCount();
  // The name goes into `name` as UTF-8 cut at a character boundary within 256 bytes;
  // a device the engine does not know leaves an empty name. `size` is not used.
  int32_t getCapDeviceInfo(int32_t index, NSMutableString* name, int32_t size);
  int32_t getPlayDeviceInfo(int32_t index, NSMutableString* name, int32_t size);
  int32_t getEncoderCount();
  int32_t getEncoderInfo(int32_t index, uint32_t* encoderId, uint32_t* bitrate, NSMutableString* name, int32_t size);
  // Stops capture first, so a running capture switches device; answers the start.
  int32_t startCapture(int32_t index);
  int32_t stopCapture();
  int32_t startPlay(int32_t index);
  int32_t stopPlay();
  int32_t addCapDataSink(const AudioDataSinkAdaptor* sink, uint64_t userData);
  int32_t removeCapDataSink(const AudioDataSinkAdaptor* sink);
  int32_t addPlayDataSink(const AudioDataSinkAdaptor* sink, uint64_t userData);
  int32_t removePlayDataSink(const AudioDataSinkAdaptor* sink);
  int32_t getPlayDataFormat(WaveFormatExObj* format);
  int32_t setParam(uint32_t id, const void* value, uint32_t size);
  int32_t getParam(uint32_t id, void* value, uint32_t size);
  // A network playout source; its id, 0 without a device.
  uint32_t addSource();
  int32_t removeSource(uint32_t sourceId);
  int32_t sourceIsExist(uint32_t sourceId);
  int32_t writeSource(uint32_t sourceId, const uint8_t* data, uint32_t length);
  int32_t setSourceVolume(uint32_t sourceId, int32_t volume);
  int32_t getSourceVolume(uint32_t sourceId, int32_t* volume, int32_t* maxVolume, int32_t* minVolume);
  int32_t getSourceEnergy(uint32_t sourceId, int32_t* energy, int32_t* maxEnergy, int32_t* minEnergy);
  int32_t getCapEnergy(int32_t* energy, int32_t* maxEnergy, int32_t* minEnergy);
  int32_t getPlayEnergy(int32_t* energy, int32_t* maxEnergy, int32_t* minEnergy);
  int32_t setCapVolume(int32_t volume);
  int32_t setPlayVolume(int32_t volume);
  int32_t getCapVolume(uint32_t* volume, uint32_t* maxVolume, uint32_t* minVolume);
  int32_t getPlayVolume(uint32_t* volume, uint32_t* maxVolume, uint32_t* minVolume);
  int32_t setCapMute(bool mute);
  int32_t setPlayMute(bool mute);
  int32_t getCapMute(bool* mute);
  int32_t getPlayMute(bool* mute);
  int32_t setCapInputType(uint32_t type);
  // The device's 32-bit answer, zero-extended into the caller's value.
  int32_t getCapInputType(uint64_t* type);
  int32_t setPlayLocal(bool play);
  int32_t getPlayLocal(bool* play);
  int32_t setPlaySoftMute(bool mute);
  int32_t getPlaySoftMute(bool* mute);
  int32_t setAudioEngine(int32_t engine);
  int32_t startAudioDevice(int32_t captureIndex, int32_t playIndex);
  int32_t stopAudioDevice();
  int32_t audioDeviceChanged();
  int32_t setSyncTime(uint32_t sourceId, IPlaySyncTime* syncTime);

  IAudioDevice* audioDevice() const { return m_device; }
  AudioDeviceNotify* notify() const { return m_notify; }

  // The adaptor answers for the meeting window in tests and tools that have none.
  void handleHowlChanged(int32_t) override {}
  int32_t handleDelayDetectCallBack(uint64_t, int32_t) override { return 0; }

 private:
  int32_t DeviceInfo(HRESULT (IAudioDevice::*query)(int32_t, void*, uint32_t), int32_t index, NSMutableString* name);

  IAudioDevice* m_device;          // not owned; null after room exit
  AudioDeviceNotify* m_notify = nullptr;  // kept by the process until room exit
  Id m_exitObserver;
};
