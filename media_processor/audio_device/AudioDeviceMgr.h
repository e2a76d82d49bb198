#pragma once
// The capture engine's device lists: input and output arrays of {name, unique id} built
// from the AudioDevice enumeration (default first, Bluetooth left out where a USB device
// exists), the unique-id lookup, names by id, and the change handler, which runs twice
// per hardware notification (once for input, once for output).
#include <cstdint>

#include "media_processor/audio_device/AudioDevice.h"

struct AudioDeviceMgr {
  AudioDevice* device = nullptr;
};

struct AudioDeviceRecord {
  char* Name;
  char* UniqueId;
};
using AudioInputDevice = AudioDeviceRecord;
using AudioOutputDevice = AudioDeviceRecord;

struct AudioDeviceArray {
  int32_t Capacity;
  int32_t Count;
  AudioDeviceRecord** Items;  // Capacity slots, empty ones null
};
using AudioInputDeviceArray = AudioDeviceArray;
using AudioOutputDeviceArray = AudioDeviceArray;

using AudioDeviceChangeHandler = void (*)(void* engine);

// False when memory runs out (*slot stays null).
bool AudioDeviceMgr_Create(AudioDeviceMgr** slot);
void AudioDeviceMgr_Destroy(AudioDeviceMgr** slot);
// Capacity 10, no items; false when memory runs out (capacity 0 then).
bool AudioDeviceMgr_InitInputArray(AudioDeviceMgr* mgr, AudioDeviceArray* array);
bool AudioDeviceMgr_InitOutputArray(AudioDeviceMgr* mgr, AudioDeviceArray* array);
void AudioDeviceMgr_FreeInputArray(AudioDeviceArray* array);
void AudioDeviceMgr_FreeOutputArray(AudioDeviceArray* array);
// False when the devices cannot be listed or memory runs out (the records made so far
// stay in the array).
bool AudioDeviceMgr_FillInputArray(AudioDeviceMgr* mgr, AudioDeviceArray* array);
bool AudioDeviceMgr_FillOutputArray(AudioDeviceMgr* mgr, AudioDeviceArray* array);
// Puts the record in the first empty slot, doubling the capacity when none is left;
// false (the record not taken) when memory runs out or an argument is null.
bool AudioDeviceArray_Append(AudioDeviceArray* array, AudioDeviceRecord* record);
// The record of one enumerated device, logged; null when memory runs out.
AudioDeviceRecord* DeviceRecord_Make(AudioDeviceMgr* mgr, AudioDeviceInfo* entry, int direction);
bool AudioDeviceMgr_FindDeviceId(AudioDeviceMgr* mgr, const char* uniqueId, uint32_t* deviceId);
// buffer holds 256 bytes.
bool AudioDeviceMgr_GetDeviceName(AudioDeviceMgr* mgr, uint32_t deviceId, char* buffer);
bool AudioDeviceMgr_SetChangeHandler(AudioDeviceMgr* mgr, AudioDeviceChangeHandler handler, void* engine);
void AudioDeviceMgr_RemoveListener(AudioDeviceMgr* mgr);
