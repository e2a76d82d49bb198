#pragma once
// The application's cameras: up to six entries, each a "VideoDevice" component of one
// camera (which is also that camera's local preview render manager) with the camera's
// information record, in the order the cameras were first found; whether video is
// enabled and the stored default camera name.
//
// Threads: the application's AV devices call it under their video lock.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "windows/client/base/SharedRecords.h"
#include "windows/client/meetingcore/AVParamRecords.h"

namespace meetingcore {

// One camera's information record as the video component lists it; its name is the
// one compared everywhere.
struct VideoCaptureDeviceInfo : VideoCapDevInfo {};

// A local preview, described by its caller.
struct LocalVideoView {
  uint8_t created = 0;
  uint8_t spare1 = 0;
  uint8_t deviceId = 0;
  uint8_t spare2 = 0;
  int32_t owner = 0;  // only logged
  int32_t displayMode = 0;
  uint32_t renderHandle = 0;                     // out
  IVideoRenderManager* renderManager = nullptr;  // out, not referenced
  IVideoDevice* videoDevice = nullptr;           // out, not referenced
  uint32_t spare3 = 0;
  void* window = nullptr;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct VideoDeviceEntry {
  uint8_t deviceId = 0;
  IVideoDevice* videoDevice = nullptr;           // one reference, or null
  IVideoRenderManager* renderManager = nullptr;  // one reference, or null
  VideoCaptureDeviceInfo info;
};

class LocalVideoDevice {
 public:
  static constexpr size_t kMaxEntries = 6;

  LocalVideoDevice() = default;
  ~LocalVideoDevice() { ReleaseEntries(); }
  LocalVideoDevice(const LocalVideoDevice&) = delete;
  LocalVideoDevice& operator=(const LocalVideoDevice&) = delete;

  // The id of the entry named like the stored default camera, 0 when none is.
  int32_t GetDefaultDeviceID() const;
  // Position in the entry list, -1 when absent.
  int32_t GetDeviceIndexByID(int32_t id) const;
  VideoDeviceEntry* EntryById(int32_t id);
  // 1 when the camera took the parameters, else 0.
  int SetVideoParam(int32_t id, const VideoCaptureParam& param);
  void SetSegmentBgSource(int32_t id, const VideoParam& param);

  std::vector<VideoDeviceEntry>& Entries() { return m_entries; }
  const std::vector<VideoDeviceEntry>& Entries() const { return m_entries; }
  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool enabled) { m_enabled = enabled; }
  const std::wstring& DefaultName() const { return m_defaultName; }
  void SetDefaultName(const std::wstring& name) { m_defaultName = name; }
  void ReleaseEntries();

 private:
  std::vector<VideoDeviceEntry> m_entries;
  bool m_enabled = true;
  std::wstring m_defaultName;
};

// The name of an information record (bounded).
std::wstring CameraNameOf(const VideoCapDevInfo& info);
// The camera parameters a capture parameter record gives the video component.
Video_Param ToVideoParam(const VideoCaptureParam& param);

}  // namespace meetingcore
