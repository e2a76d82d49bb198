#pragma once
// What the join needs of the room's components, reached through the data container:
// the local audio and video devices, the recorder, the audio-energy sampler, the file manager and the participant table
// (IUserManager.h). The components implement them; the core only calls.
//
// Threads: main thread only. None of these is owned by the core.
#include <cstdint>
#include <vector>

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

// The audio-energy sampler of the speaking indicators.
class AudioEnergy {
 public:
  virtual void AddUser(const RoomUserInfo& user) = 0;
  virtual void RemoveUser(uint32_t userId) = 0;

 protected:
  ~AudioEnergy() = default;
};

class IFileManager {
 public:
  // Leaves the file server: stops, closes its session, releases its command processor.
  virtual void Logout() = 0;

 protected:
  ~IFileManager() = default;
};
