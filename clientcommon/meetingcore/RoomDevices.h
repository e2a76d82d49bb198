#pragma once
// What the join needs of the room's components, reached through the data container:
// the local audio and video devices, the recorder, the audio-energy sampler (AudioEnergy.h), the file manager and the participant table
// (IUserManager.h). The components implement them; the core only calls.
//
// Threads: main thread only. None of these is owned by the core.
#include <cstdint>
#include <vector>

#include "clientcommon/meetingcore/AudioEnergy.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/IUserManager.h"

// Names are written into buffers of this many wide characters.
constexpr uint32_t kDeviceNameChars = 256;

class IAudioDevice {
 public:
  virtual int32_t GetCapDevicesCount() = 0;
  virtual bool GetCapDeviceInfo(int32_t index, wchar_t* name) = 0;
  virtual int32_t GetPlayDevicesCount() = 0;
  virtual bool GetPlayDeviceInfo(int32_t index, wchar_t* name) = 0;
  virtual void SetPlaySoftMute(bool mute) = 0;
  // The capture energy, and a received source's (0 for an unknown source); 100 and 0
  // as maximum and minimum. Any pointer may be null. Called from the sampler's thread.
  virtual int32_t GetEngineStatistic2(int32_t* energy, int32_t* maximum, int32_t* minimum) = 0;
  virtual int32_t GetSourceEnergy(uint32_t sourceId, int32_t* energy, int32_t* maximum, int32_t* minimum) = 0;

 protected:
  ~IAudioDevice() = default;
};

class IVideoDevice {
 public:
  virtual int32_t GetCapDevicesCount() = 0;
  virtual bool GetCapDeviceInfo(int32_t index, wchar_t* name) = 0;
  virtual int32_t GetVideoInputCount() = 0;
  virtual bool GetVideoInputInfo(int32_t index, wchar_t* name) = 0;

 protected:
  ~IVideoDevice() = default;
};

// The local meeting recorder.
class IConfRecorder {
 public:
  virtual void SetLocalAudio(bool on) = 0;
  // mediaType 1 audio.
  virtual void AddStream(uint32_t userId, uint8_t mediaType, uint8_t mediaId) = 0;
  virtual void RemoveStream(uint32_t userId, uint8_t mediaType, uint8_t mediaId) = 0;

 protected:
  ~IConfRecorder() = default;
};

class IFileManager {
 public:
  // Leaves the file server: stops, closes its session, releases its command processor.
  virtual void Logout() = 0;

 protected:
  ~IFileManager() = default;
};
