#pragma once
// The SDK's device list over the audio platform layer: usable devices of a direction
// with their default, Bluetooth and USB marks, names, unique ids and the reverse lookup,
// and one process-wide listener for changes of the list and of the default devices.
// AudioDevice keeps no state; every function ignores its first argument. Enumeration
// runs on the caller's thread; the listener's callback on the backend's notification
// thread, where it must only hand the work over to the engine's own queue.
#include <cstdint>

#include "media_processor/audio_device/MpcList.h"

struct AudioDeviceInfo {
  uint32_t deviceId;
  uint32_t isInput;  // 1 input, 0 output
  int32_t isDefault;
  uint8_t isBluetooth;  // Bluetooth or Bluetooth LE
  uint8_t isUSB;
};

class AudioDevice {};

using AudioDeviceChangeCallback = void (*)(void* client);

// Each node of the list holds one AudioDeviceInfo; the list and the entries are the
// caller's, given back with AudioDevice_FreeDeviceList. MPC_E_FAIL when the device list
// cannot be read; -1 for a null list.
MpcResult AudioDevice_EnumDevices(AudioDevice* dev, _LIST* list, int direction);
MpcResult AudioDevice_FreeDeviceList(AudioDevice* dev, _LIST* list);
MpcResult AudioDevice_InitInfo(AudioDevice* dev, AudioDeviceInfo* entry, uint32_t deviceId, int direction);
void AudioDevice_ReleaseInfo(AudioDevice* dev, AudioDeviceInfo* entry);
// MPC_S_OK for a device that can be used in the entry's direction.
MpcResult AudioDevice_Verify(AudioDevice* dev, AudioDeviceInfo* entry);
// The name without leading and trailing blanks, cut to fit the buffer.
MpcResult AudioDevice_GetName(AudioDevice* dev, AudioDeviceInfo* entry, char* buffer, int size);
// buffer holds 256 bytes; 1, or 0 for a null buffer.
int AudioDevice_GetNameById(AudioDevice* dev, uint32_t deviceId, char* buffer);
// 0, or -1 when the unique id cannot be read.
int AudioDevice_GetUID(AudioDevice* dev, uint32_t deviceId, char* buffer, int size);
MpcResult AudioDevice_FindByUID(AudioDevice* dev, const char* uid, uint32_t* outId);
// Installing a second listener replaces the first.
MpcResult AudioDevice_AddListener(AudioDevice* dev, AudioDeviceChangeCallback callback, void* client);
// Once it returns, no call of the callback runs or follows.
MpcResult AudioDevice_RemoveListener(AudioDevice* dev);

// Property codes the listener reports.
constexpr uint32_t kAudioPropertyDevices = 0x64657623;        // 'dev#'
constexpr uint32_t kAudioPropertyDefaultInput = 0x64496e20;   // 'dIn '
constexpr uint32_t kAudioPropertyDefaultOutput = 0x644f7574;  // 'dOut'
// The listener procedure; always 0.
int AHPropertyListenerProc(uint32_t property, void* client);
