#pragma once
// What the join needs of the room's components, reached through the data container:
// the local audio and video devices, the recorder, the audio-energy sampler (AudioEnergy.h), the file manager and the participant table
// (IUserManager.h). The components implement them; the core only calls. The audio and
// video devices are the engines' interfaces (Sonvix/WAVDevice).
//
// Threads: main thread only. None of these is owned by the core.
#include <cstdint>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "clientcommon/meetingcore/AudioEnergy.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/IUserManager.h"
#include "filetransfer/IFileManager.h"

// Names are written into buffers of this many wide characters.
constexpr uint32_t kDeviceNameChars = 256;

// A device's name into name[kDeviceNameChars]; false when the device refuses the index.
inline bool CapDeviceName(IAudioDevice* device, int32_t index, wchar_t* name) {
  return device->GetCapDeviceInfo(index, name, kDeviceNameChars * sizeof(wchar_t)) >= 0;
}
inline bool PlayDeviceName(IAudioDevice* device, int32_t index, wchar_t* name) {
  return device->GetPlayDeviceInfo(index, name, kDeviceNameChars * sizeof(wchar_t)) >= 0;
}
inline bool CameraName(IVideoDevice* device, int32_t index, wchar_t* name) {
  return device->GetCapDeviceInfo(index, name, kDeviceNameChars) >= 0;
}
inline bool VideoInputName(IVideoDevice* device, int32_t index, wchar_t* name) {
  int32_t type = 0;
  return device->GetVideoInputInfo(index, name, kDeviceNameChars, &type) >= 0;
}

// The local meeting recorder, driven by the recording controls and the in-meeting
// action on the main thread. StartRecord: 1 recording, 0 failed, -1 the screen
// recorder refused to start.
class IConfRecorder {
 public:
  virtual int32_t StartRecord() = 0;
  virtual void StopRecord() = 0;
  virtual void PauseRecord() = 0;
  virtual void ResumeRecord() = 0;
  // 2 recording, 1 paused, 0 stopped or not recording.
  virtual uint32_t GetRecordState() = 0;
  virtual void Reserved1() = 0;
  virtual void SetLocalAudioState(bool on) = 0;
  virtual void Reserved2() = 0;
  // mediaType 1 audio. False when the list refused the change (already there, or absent).
  virtual bool UpdateRecordStream(uint32_t userId, uint8_t mediaType, uint8_t mediaId, bool add, uint32_t value) = 0;
  virtual std::string GetRecordFilePath() = 0;
  // Whole seconds recorded; 0 when nothing records.
  virtual uint64_t GetRecordTime() = 0;
  virtual void SetMixFlag(bool mix) = 0;

 protected:
  ~IConfRecorder() = default;
};

