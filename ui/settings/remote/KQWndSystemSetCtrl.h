#pragma once
// The meeting window's helper for the local cameras: the default camera and each camera's
// stored parameters at meeting start, and a chair's video setting applied on this client
// (made custom, its camera index turned into the core's media id, bound to the local
// tile, mapped and applied). Its window, with the camera
// and resolution lists, is built but never shown. Main thread only.
#include <cstdint>
#include <memory>

#include "platform/appkit/NSPopUpButton.h"
#include "platform/appkit/NSView.h"
#include "ui/bridges/adaptors/VideoDeviceAdaptor.h"
#include "ui/foundation/windows/KQWindowController.h"
#include "ui/meeting/services/HomeSettingsServices.h"
#include "ui/settings/remote/MeetingWindowAccess.h"

class KQWndSystemSetCtrl final : public KQWindowController, public ISystemSetWindow {
 public:
  static constexpr char kLastCameraIndex[] = "LastCameraIndex";
  static std::shared_ptr<KQWndSystemSetCtrl> make(MeetingWindowAccess access = MeetingWindowAccess::OfMeetingWindow());
  explicit KQWndSystemSetCtrl(MeetingWindowAccess access) : m_access(std::move(access)) {}

  // ISystemSetWindow.
  bool isWindowVisible() override;
  void close() override { NSWindowController::close(); }
  void initDefaultCarema() override;
  // Applies each camera's stored record to it, by the media id the core keeps both under
  // (the camera's device id); a camera without an id applies nothing.
  void initVideoDeviceParam() override;
  void languageChanged() override {}
  void initVideo() override;
  int64_t videoResolution() override { return m_videoResolution; }
  void remoteSystemSet(const std::shared_ptr<VideoParamObj>& param) override;

  void setDefaultCameraID(int64_t index);
  int64_t selectCameraID() const { return m_selectCameraID; }

  std::shared_ptr<NSPopUpButton> popBtn_Camera;
  std::shared_ptr<NSPopUpButton> popBtn_Resolution;
  std::shared_ptr<NSView> view_Video;
  std::unique_ptr<VideoDeviceAdaptor> video_dev;

 protected:
  void loadWindow() override;

 private:
  MeetingWindowAccess m_access;
  int64_t m_selectCameraID = -1;
  int32_t m_videoResolution = 0;
};
