#pragma once
// The process-wide local audio and video devices as the user-interface modules and each
// meeting's AV share component reach them, and the observers of their changes. The
// application components own the one implementation.
#include <cstdint>
#include <list>
#include <string>

#include "windows/client/meetingcore/AVParamRecords.h"

class IAudioDevice;

namespace meetingcore {

struct VideoCaptureDeviceInfo;  // one camera's information record
struct VideoViewInfo;           // one drawn video: owner, device, window, render id

class IAudioDeviceChangeNotify {
 public:
  virtual ~IAudioDeviceChangeNotify() = default;
  virtual void OnAudioDeviceChange(const std::list<std::wstring>& capAdded, const std::list<std::wstring>& capRemoved,
                                   const std::list<std::wstring>& playAdded,
                                   const std::list<std::wstring>& playRemoved) = 0;
};

class IVideoDeviceChangeNotify {
 public:
  virtual ~IVideoDeviceChangeNotify() = default;
  virtual void OnVideoDeviceChange(const std::list<VideoCaptureDeviceInfo>& added,
                                   const std::list<VideoCaptureDeviceInfo>& removed) = 0;
};

class ISystemDefaultDeviceChangeNotify {
 public:
  virtual ~ISystemDefaultDeviceChangeNotify() = default;
  virtual void OnSystemDefaultDeviceChange() = 0;
};

// Fifty operations in this order.
class ILocalAVDevice {
 public:
  virtual bool InitDefaultData() = 0;
  virtual void AddAudioDeviceChangeNotify(IAudioDeviceChangeNotify* notify) = 0;
  virtual void RemoveAudioDeviceChangeNotify(IAudioDeviceChangeNotify* notify) = 0;
  virtual void ClearAudioDeviceChangeNotify() = 0;
  virtual void AddVideoDeviceChangeNotify(IVideoDeviceChangeNotify* notify) = 0;
  virtual void RemoveVideoDeviceChangeNotify(IVideoDeviceChangeNotify* notify) = 0;
  virtual void ClearVideoDeviceChangeNotify() = 0;
  virtual void AddSystemDefaultDeviceChangeNotify(ISystemDefaultDeviceChangeNotify* notify) = 0;
  virtual void RemoveSystemDefaultDeviceChangeNotify(ISystemDefaultDeviceChangeNotify* notify) = 0;
  virtual void ClearSystemDefaultDeviceChangeNotify() = 0;
  virtual int GetCapDeviceCount() = 0;
  virtual void GetCapDeviceInfo(int index, wchar_t* buffer, int size) = 0;
  virtual bool GetEnableCapDevice() = 0;
  virtual void SetEnableCapDevice(bool enable) = 0;
  virtual bool GetCapVolume(int* volume, int* arg2, int* arg3) = 0;
  virtual void SetCapVolume(int volume) = 0;
  virtual bool GetCapEnergy(int* level, int* maximum, int* minimum) = 0;
  virtual void SelectCapDevice(int index, bool userChoice) = 0;
  virtual int GetCurCapDeviceIndex() = 0;
  virtual int GetPlayDeviceCount() = 0;
  virtual void GetPlayDeviceInfo(int index, wchar_t* buffer, int size) = 0;
  virtual bool GetEnablePlayDevice() = 0;
  virtual void SetEnablePlayDevice(bool enable) = 0;
  virtual void SetPlaySoftMute(int value) = 0;
  virtual bool GetPlayVolume(int* volume, int* arg2, int* arg3) = 0;
  virtual void SetPlayVolume(int volume) = 0;
  virtual bool GetPlayEnergy(int* level, int* maximum, int* minimum) = 0;
  virtual void SelectPlayDevice(int index, bool userChoice) = 0;
  virtual int GetCurPlayDeviceIndex() = 0;
  virtual int GetVideoInputCount(int deviceId) = 0;
  virtual void GetVideoInputInfo(int deviceId, int input, wchar_t* name, int size, int* type) = 0;
  virtual int GetVideoDeviceCount() = 0;
  virtual void GetLocalVideoDevice(VideoCaptureDeviceInfo* destination, int* count) = 0;
  virtual bool IsVideoDeviceExist(const wchar_t* name) = 0;
  virtual bool GetEnableVideo() = 0;
  virtual void SetEnableVideo(bool enable) = 0;
  virtual int GetDefaultVideoDevice() = 0;
  virtual bool SetDefaultVideoDevice(int deviceId) = 0;
  virtual int GetVideoDeviceIndexByID(int deviceId) = 0;
  virtual int GetVideoDeviceIDByIndex(int index) = 0;
  virtual bool CreateLocalVideoView(VideoViewInfo* view, void* render) = 0;
  virtual void DestroyVideoView(VideoViewInfo* view) = 0;
  virtual void ShowPropertyPage(int deviceId, void* window) = 0;
  virtual bool GetSourceEnergy(uint32_t source, int* level, int* maximum, int* minimum) = 0;
  virtual bool ApplyAudioParam(const AudioParam& param) = 0;
  virtual bool ApplyVideoParam(int deviceId, const VideoParam& param) = 0;
  virtual bool ApplyVideoParam(const VideoParam& param) = 0;
  virtual int GetProviderDeviceList(void* buffer, int* count) = 0;
  virtual IAudioDevice* GetAudioDevice() = 0;
  virtual void SetDefaultVideoDeviceName(const wchar_t* name) = 0;

 protected:
  // Deleted through the application components only.
  virtual ~ILocalAVDevice() = default;
};

}  // namespace meetingcore
