#include "ui/settings/remote/KQWndSystemSetCtrl.h"

#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSWindow.h"
#include "platform/camera/Camera.h"
#include "platform/foundation/NSUserDefaults.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/KQLogAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/adaptors/VideoChannelMgrAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/models/MediaParamObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/meeting/video/KQViewVideoItem.h"
#include "ui/settings/rules/KQVideoParamRules.h"

namespace {
constexpr int kNameCapacity = 256;
}

std::shared_ptr<KQWndSystemSetCtrl> KQWndSystemSetCtrl::make(MeetingWindowAccess access) {
  return std::make_shared<KQWndSystemSetCtrl>(std::move(access));
}

void KQWndSystemSetCtrl::loadWindow() {
  auto made = NSWindow::make(NSMakeRect(0, 0, 420, 300), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  auto content = made->contentView();
  popBtn_Camera = NSPopUpButton::make(NSMakeRect(120, 250, 260, 22));
  popBtn_Camera->setMenu(NSMenu::make());
  popBtn_Resolution = NSPopUpButton::make(NSMakeRect(120, 215, 260, 22));
  popBtn_Resolution->setMenu(NSMenu::make());
  view_Video = NSView::make(NSMakeRect(120, 20, 260, 180));
  content->addSubview(popBtn_Camera);
  content->addSubview(popBtn_Resolution);
  content->addSubview(view_Video);
  setWindow(made);
}

bool KQWndSystemSetCtrl::isWindowVisible() { return isWindowLoaded() && window()->isVisible(); }

void KQWndSystemSetCtrl::initDefaultCarema() {
  video_dev = VideoDeviceAdaptor::initWithIndex(0);
  m_selectCameraID = NSUserDefaults::standardUserDefaults().integerForKey(kLastCameraIndex);
  const long deviceId = video_dev ? video_dev->GetCapDeviceIDByIndex(m_selectCameraID) : -1;
  ConfDataContainerAdaptor::getInstance()->modifyDefaultDevice(deviceId);
}

void KQWndSystemSetCtrl::initVideoDeviceParam() {
  if (video_dev) video_dev->applyStoredRecords("system settings");
}

void KQWndSystemSetCtrl::initVideo() {
  window();
  if (popBtn_Camera->menu()->numberOfItems() > 0 || popBtn_Resolution->menu()->numberOfItems() > 0) return;
  video_dev = VideoDeviceAdaptor::initWithIndex(0);
  const int count = video_dev ? video_dev->getCapDevicesCount() : 0;
  if (count <= 0) return;
  for (int index = 0; index < count; ++index) {
    auto name = NSMutableString::make();
    video_dev->getCapDeviceInfo(index, name.get(), kNameCapacity);
    auto item = NSMenuItem::make(name->utf8());
    item->setTag(index);
    popBtn_Camera->menu()->addItem(item);
  }
  auto* data = ConfDataContainerAdaptor::getInstance();
  RoomUserInfoObj local;
  const bool hasVideo = !platform::camera::GetCameraBackend().List().empty() && data->userMgr &&
                        data->userMgr->getLocalUser(&local) && local.vclMgr && local.vclMgr->hasVideo();
  if (hasVideo) {
    ClientConfigObj config;
    if (data->config) data->config->ReadClientConfig(&config);
    const int64_t widthLimit = config.config ? int64_t(config.config->dwVideoWidth) : 0;
    const int32_t rows = KQVideoParamRules::shortResolutionRows(widthLimit);
    for (int32_t row = 0; row < rows; ++row) {
      auto item = NSMenuItem::make(kShortResolutionTable[row].name);
      item->setTag(row);
      popBtn_Resolution->menu()->addItem(item);
      ++m_videoResolution;
    }
    return;
  }
  popBtn_Resolution->setEnabled(false);
  view_Video->setHidden(true);
}

void KQWndSystemSetCtrl::setDefaultCameraID(int64_t index) {
  m_selectCameraID = index;
  NSUserDefaults::standardUserDefaults().setInteger(index, kLastCameraIndex);
}

void KQWndSystemSetCtrl::remoteSystemSet(const std::shared_ptr<VideoParamObj>& param) {
  if (!param) return;
  if (param->bDefCamera) setDefaultCameraID(param->nCapDevIndex);
  KQVideoParamRules::normaliseToCustomMode(*param);
  auto* data = ConfDataContainerAdaptor::getInstance();
  if (!video_dev) video_dev = VideoDeviceAdaptor::initWithIndex(0);
  // The chair names the camera by its place in this client's list; the core knows it by
  // its device id, which is also its channel's media id.
  const long deviceId = video_dev ? video_dev->GetCapDeviceIDByIndex(param->nCapDevIndex) : -1;
  if (deviceId >= 0 && deviceId <= UINT8_MAX) param->nCapDevIndex = int32_t(deviceId);
  if (m_access.localVideoItem) {
    if (auto tile = m_access.localVideoItem())
      tile->setUserVideo(int64_t(data->userMgr ? data->userMgr->getLocalUserID() : 0), param->nCapDevIndex);
  }
  data->modifyDeviceMap(deviceId);
  if (!data->applyVideoParam(param.get()))
    KQLogAdaptor::LogWithFormat("system settings: camera %d does not capture with the chair's setting", param->nCapDevIndex);
}
