#pragma once
// The application's cameras: up to six containers, each a "VideoDevice" component of
// one camera (which is also that camera's local preview render manager) with the
// camera's information record, sorted by device id; the device count and records of the
// last enumeration; whether video is enabled, the virtual-background folder and the
// stored default camera (its identifier text). Cameras are told apart by identifier text.
//
// Threads: the application's AV devices call it under their video lock.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "gantrel/framework/componentfactory.h"
#include "windows/client/base/SharedRecords.h"
#include "windows/client/meetingcore/AVParamRecords.h"

namespace meetingcore {

// One camera's information record as the video component lists it; its identifier text
// tells cameras apart, its name is for display.
struct VideoCaptureDeviceInfo : VideoCapDevInfo {};

// One drawn video (a local camera or a remote stream), owned by its caller; the
// creating operations fill the outputs.
struct VideoViewInfo {
  uint8_t isLocal = 0;  // out: 1 for a local camera
  uint8_t show = 0;     // 1 show, 0 hide
  uint8_t mediaId = 0;  // local: the camera's device id; remote: the stream's media id
  uint8_t spare = 0;
  uint32_t userId = 0;
  int32_t displayMode = 0;
  uint32_t renderId = 0;                         // out; 0 when none
  IVideoRenderManager* renderManager = nullptr;  // out, not referenced
  IVideoDevice* deviceObject = nullptr;          // out, not referenced; null for a remote view
  uint32_t ownerId = 0;                          // groups views for the background table
  void* window = nullptr;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// One usable camera (a container): -1 and no pointers for a camera reported without one.
struct VideoDeviceEntry {
  int32_t deviceId = -1;
  IVideoDevice* videoDevice = nullptr;           // one reference, or null
  IVideoRenderManager* renderManager = nullptr;  // one reference, or null
  int32_t active = 0;                            // 1 for a working container
  VideoCaptureDeviceInfo info;
};

// The virtual background's picture sizes, ascending.
struct VideoSize {
  int32_t width, height;
};
inline constexpr VideoSize VideoSizeTable[] = {{160, 120},  {176, 144},  {320, 240},  {352, 288},  {640, 360},
                                               {640, 480},  {800, 448},  {864, 480},  {960, 544},  {960, 720},
                                               {1024, 576}, {1184, 656}, {1280, 720}, {1280, 960}, {1920, 1080}};
// The first size at least as wide and as high, else the largest.
VideoSize BackgroundPictureSize(int32_t width, int32_t height);
// "<folder><W>_<H>/vbg_<N>.jpg" in UTF-8 for picture n of that size; the folder ends in
// its separator.
std::string BackgroundPicturePath(const std::wstring& folder, VideoSize size, int32_t picture);

class LocalVideoDevice {
 public:
  static constexpr size_t kMaxEntries = 6;
  // Records of one enumeration.
  static constexpr int32_t kEnumerationCapacity = 64;

  LocalVideoDevice() = default;
  ~LocalVideoDevice() { ReleaseEntries(); }
  LocalVideoDevice(const LocalVideoDevice&) = delete;
  LocalVideoDevice& operator=(const LocalVideoDevice&) = delete;

  // A container for the camera of `info` in a "VideoDevice" of its own, active: 1, else
  // 0 (no factory or output, an empty identifier or name, a refused component).
  static int CreateContainer(IComponentFactory* factory, const VideoCapDevInfo& info, VideoDeviceEntry* out);
  // The id of the container whose identifier text is the stored default camera (or,
  // for older settings, whose name it is); 0 when none is.
  int32_t GetDefaultDeviceID() const;
  // Position in the container list, -1 when absent.
  int32_t GetDeviceIndexByID(int32_t id) const;
  VideoDeviceEntry* FindContainer(int32_t id);
  // 1 when the camera took the parameters, else 0.
  int SetVideoParam(int32_t id, const VideoCaptureParam& param);
  // Sends the record's background picture (an empty path for none, or while video is
  // disabled); 1 when the camera took it.
  int SetSegmentBgSource(int32_t id, const VideoParam& param);

  std::vector<VideoDeviceEntry>& Entries() { return m_entries; }
  const std::vector<VideoDeviceEntry>& Entries() const { return m_entries; }
  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool enabled) { m_enabled = enabled; }
  // The stored default camera: an identifier text (a name in older settings).
  const std::wstring& DefaultName() const { return m_defaultName; }
  void SetDefaultName(const std::wstring& name) { m_defaultName = name; }
  const std::wstring& BackgroundFolder() const { return m_backgroundFolder; }
  void SetBackgroundFolder(const std::wstring& folder) { m_backgroundFolder = folder; }
  int32_t DeviceCount() const { return m_deviceCount; }
  const std::vector<VideoCapDevInfo>& LastEnumeration() const { return m_lastEnumeration; }
  // Takes an enumeration's records (zero beyond the count).
  void SetEnumeration(const std::vector<VideoCapDevInfo>& records, int32_t count);
  void SetDeviceCount(int32_t count) { m_deviceCount = count; }
  // Releases each container's render manager, then its device, and empties the list.
  void ReleaseEntries();

 private:
  std::vector<VideoDeviceEntry> m_entries;
  bool m_enabled = true;
  std::wstring m_defaultName;
  std::wstring m_backgroundFolder;
  int32_t m_deviceCount = 0;
  std::vector<VideoCapDevInfo> m_lastEnumeration = std::vector<VideoCapDevInfo>(kEnumerationCapacity);
};

// The name and the identifier text of an information record (bounded).
std::wstring CameraNameOf(const VideoCapDevInfo& info);
std::wstring CameraIdOf(const VideoCapDevInfo& info);
// The camera parameters a capture parameter record gives the video component.
Video_Param ToVideoParam(const VideoCaptureParam& param);

}  // namespace meetingcore
