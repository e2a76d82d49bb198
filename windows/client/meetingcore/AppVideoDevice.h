#pragma once
// Makes the cameras' entries: PreInit makes the video component through which the
// cameras are listed, Init makes one "VideoDevice" per camera (at most six), and
// GetDeviceLists follows cameras that come and go. Threads as LocalVideoDevice.
#include <list>

#include "gantrel/framework/componentfactory.h"
#include "windows/client/meetingcore/LocalVideoDevice.h"

namespace meetingcore {

class IAppConfig;

class AppVideoDevice {
 public:
  AppVideoDevice() = default;
  ~AppVideoDevice() { Release(); }
  AppVideoDevice(const AppVideoDevice&) = delete;
  AppVideoDevice& operator=(const AppVideoDevice&) = delete;

  void SetConfig(IAppConfig* config) { m_config = config; }
  // True when the listing component was made.
  bool PreInit(IComponentFactory* factory);
  // True when the cameras were listed and their entries made.
  bool Init(IComponentFactory* factory);
  // Cameras gone leave the entries (copies in removed), new ones join while fewer than
  // six exist (copies in added); nothing when the product disables video.
  void GetDeviceLists(std::list<VideoCaptureDeviceInfo>* added, std::list<VideoCaptureDeviceInfo>* removed);
  // Lets go of every entry and of the listing component.
  void Release();
  // Asks the listing component to list the cameras again.
  void NotifyListerOfChange() {
    if (m_lister) m_lister->NotifyCapDeviceChange();
  }
  LocalVideoDevice& Devices() { return m_devices; }

 private:
  bool VideoEnabled() const;
  std::vector<VideoCaptureDeviceInfo> ListCameras();
  bool AddEntry(const VideoCaptureDeviceInfo& info);

  IComponentFactory* m_factory = nullptr;  // not owned
  IAppConfig* m_config = nullptr;
  IVideoDevice* m_lister = nullptr;  // one reference
  LocalVideoDevice m_devices;
};

}  // namespace meetingcore
