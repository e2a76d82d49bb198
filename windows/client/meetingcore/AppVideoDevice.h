#pragma once
// Makes the cameras' containers: PreInit makes the video component through which the
// cameras are listed, Init makes one "VideoDevice" per camera (every camera, at most
// six, when the product supports several video channels, else the first), and
// GetDeviceLists follows cameras that come and go: a camera without a container gets
// one while fewer than six exist. Threads as LocalVideoDevice.
#include <list>

#include "gantrel/framework/componentfactory.h"
#include "windows/client/meetingcore/LocalVideoDevice.h"

namespace meetingcore {

class IAppConfig;

class AppVideoDevice {
 public:
  AppVideoDevice() = default;
  virtual ~AppVideoDevice() { Release(); }
  AppVideoDevice(const AppVideoDevice&) = delete;
  AppVideoDevice& operator=(const AppVideoDevice&) = delete;

  void SetConfig(IAppConfig* config) { m_config = config; }
  // True when the listing component was made.
  bool PreInit(IComponentFactory* factory);
  // True when the cameras were listed and their containers made.
  bool Init(IComponentFactory* factory);
  // Refreshes the containers. removed: the cameras gone (their containers' ids, the
  // pointers released); added: the cameras new since the last enumeration, sharing
  // their container's pointers without a reference of their own (id -1 and no
  // pointers for a camera beyond six). Nothing when the product disables video.
  void GetDeviceLists(std::list<VideoDeviceEntry>* added, std::list<VideoDeviceEntry>* removed);
  // The target's containers and device count become copies of these, each pointer with
  // a reference of its own (a container whose queries fail is left out); what the
  // target held is dropped without a release, so it must have released it before.
  void CopyVideoInfo(LocalVideoDevice* target);
  // Lets go of every container and of the listing component.
  void Release();
  // Asks the listing component to list the cameras again.
  void NotifyListerOfChange() {
    if (m_lister) m_lister->NotifyCapDeviceChange();
  }
  LocalVideoDevice& Devices() { return m_devices; }

 private:
  bool VideoEnabled() const;
  bool SupportMultiVideoChannel() const;
  // The listing component's records (64) and their count.
  int32_t ListCameras(std::vector<VideoCapDevInfo>* records);

  IComponentFactory* m_factory = nullptr;  // not owned
  IAppConfig* m_config = nullptr;
  IVideoDevice* m_lister = nullptr;  // one reference
  LocalVideoDevice m_devices;
};

}  // namespace meetingcore
