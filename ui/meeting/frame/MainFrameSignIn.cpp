// Sign-in (quick roll call), parameters set by a remote participant, the camera's still
// picture and the feedback (howling) guard. The howling levels arrive on the audio
// engine's thread; each is handed to the main queue, where the guard's clock and hold
// live, so nothing here runs off the main thread.
#include <algorithm>
#include <cinttypes>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/KQLogAdaptor.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/adaptors/VideoChannelMgrAdaptor.h"
#include "ui/bridges/adaptors/VideoDeviceAdaptor.h"
#include "ui/bridges/conversions/VideoDeviceObject.h"
#include "ui/foundation/models/MediaParamObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/DispatchTimerManager.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/settings/rules/KQVideoParamRules.h"

namespace {

std::string CommonText(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

std::shared_ptr<RoomUserInfoObj> LocalUser() {
  auto* data = ConfDataContainerAdaptor::getInstance();
  auto local = std::make_shared<RoomUserInfoObj>();
  if (!data || !data->userMgr || !data->userMgr->getLocalUser(local.get())) return nullptr;
  return local;
}

constexpr int32_t kHowlLevelCounted = 41;  // from here the guard's clock runs
constexpr int32_t kHowlLevelAtOnce = 81;   // from here the own audio stops at once
constexpr double kHowlLasting = 1.5;       // seconds a counted level must last
constexpr double kHowlHold = 5.0;          // seconds without a second stop
constexpr char kHowlHoldTimer[] = "in_five_second_time_out";
constexpr uint64_t kRollCallShortest = 1;             // seconds
constexpr uint64_t kRollCallLongest = 24 * 60 * 60;

}  // namespace

// Roll call.

namespace {

bool IsChairOrHost(uint64_t userId) {
  RoomUserInfoObj user;
  auto* data = ConfDataContainerAdaptor::getInstance();
  const bool known = data && data->userMgr && data->userMgr->getUser(userId, &user);
  return known && (user.bUserRight == 3 || user.bManager == 2);
}

}  // namespace

void KQWndMainFrameCtrl::OnStartQuickRollCall(UInt srcUserId, const Text& rollCallGuid, UInt dwDuration) {
  // Only the chair or a host may call the roll, and for a sensible time: anyone else's
  // request, or a countdown of no time or of days, would hold a window over the meeting.
  if (!IsChairOrHost(srcUserId)) {
    KQLogAdaptor::LogWithFormat("OnStartQuickRollCall from user %" PRIu64 " without the chair or host right: dropped",
                                uint64_t(srcUserId));
    return;
  }
  if (dwDuration < kRollCallShortest || dwDuration > kRollCallLongest) {
    KQLogAdaptor::LogWithFormat("OnStartQuickRollCall from user %" PRIu64 " of %" PRIu64
                                " s: refused, a roll call lasts 1 s to 24 h",
                                uint64_t(srcUserId), uint64_t(dwDuration));
    return;
  }
  signInCountDown = static_cast<int64_t>(std::min<UInt>(dwDuration, INT64_MAX));
  dstUserID = srcUserId;
  guid = rollCallGuid ? rollCallGuid->utf8() : std::string();
  popupSignInAlert();
}

void KQWndMainFrameCtrl::OnStopQuickRollCall(UInt srcUserId, const Text& rollCallGuid) {
  // A late stop of an earlier roll call must not close the one running now.
  const std::string stopped = rollCallGuid ? rollCallGuid->utf8() : std::string();
  if (stopped != guid) {
    KQLogAdaptor::LogWithFormat("OnStopQuickRollCall guid:%s is not the running roll call's: ignored", stopped.c_str());
    return;
  }
  // Everyone in the room saw the guid; only its caller, the chair or a host ends it.
  if (srcUserId != dstUserID && !IsChairOrHost(srcUserId)) {
    KQLogAdaptor::LogWithFormat("OnStopQuickRollCall from user %" PRIu64 " who did not call the roll: ignored",
                                uint64_t(srcUserId));
    return;
  }
  stopSignIn();
}

void KQWndMainFrameCtrl::setSignInButtonTitle() {
  if (auto button = signInButton.lock())
    button->setTitle(CommonText("SignInButtonText") + " (" + std::to_string(signInCountDown) + ")");
}

void KQWndMainFrameCtrl::popupSignInAlert() {
  if (!isWindowLoaded() || !signInWindow) return;
  signInWindow->setTitle(CommonText("ProductName"));
  if (auto hint = signInHintLabel.lock()) hint->setStringValue(CommonText("SignInHint"));
  setSignInButtonTitle();
  // Already open: the running countdown goes on from the new count.
  if (signInWindow->isVisible()) return;
  startSignInTimer();
  signInWindow->makeKeyAndOrderFront();
  signInWindow->center();
}

void KQWndMainFrameCtrl::startSignInTimer() {
  if (signInTimer) return;
  signInTimer = DispatchTimerSource::make(DispatchQueueKind::kGlobal);
  std::weak_ptr<KQWndMainFrameCtrl> weak = self();
  // A tick still on its way to the main queue when its roll call ended belongs to that
  // timer, not to the one of the next roll call.
  std::weak_ptr<DispatchTimerSource> timer = signInTimer;
  signInTimer->setTimer(0, 1000);
  signInTimer->setEventHandler([weak, timer] {
    dispatchMainAsync([weak, timer] {
      auto ctrl = weak.lock();
      auto own = timer.lock();
      if (!ctrl || !own || ctrl->signInTimer != own) return;
      ctrl->signInCountDown -= 1;
      if (ctrl->signInCountDown < 1) {
        ctrl->stopSignIn();
        return;
      }
      ctrl->setSignInButtonTitle();
    });
  });
  signInTimer->resume();
}

void KQWndMainFrameCtrl::onSignInButtonClicked() {
  auto local = LocalUser();
  if (m_adaptor && local) {
    auto text = NSMutableString::make();
    text->setString(guid);
    m_adaptor->AckQuickRollCall(local->dwUserID, dstUserID, text.get());
  }
  stopSignIn();
}

void KQWndMainFrameCtrl::stopSignIn() {
  signInCountDown = -1;
  if (signInWindow && signInWindow->isVisible()) signInWindow->close();
  stopSignInTimer();
}

void KQWndMainFrameCtrl::stopSignInTimer() {
  if (!signInTimer) return;
  KQLogAdaptor::Log("销毁签到定时器");
  signInTimer->cancel();
  signInTimer.reset();
}

// Parameters set by a remote participant. The window applies what it accepts itself
// (the video size brought onto a row this client offers), so it answers the core with a
// refusal: a second application by the core would undo the snapping.

RemoteParamAnswer KQWndMainFrameCtrl::OnSetAudioParamByRemote(Obj<AudioParamObj> param) {
  if (!param) return RemoteParamAnswer::kRefuse;
  // Volumes from another participant are brought onto the sliders' scale before they are
  // stored or reach the engine, whose device volume scales them without a bound.
  param->nCapVolume = std::clamp<int32_t>(param->nCapVolume, 0, 100);
  param->nPlayVolume = std::clamp<int32_t>(param->nPlayVolume, 0, 100);
  auto* data = ConfDataContainerAdaptor::getInstance();
  if (data->config) data->config->WriteAudioParam(param.get());
  data->applyAudioParam(param.get());
  if (viewCtrl_StatusBar) viewCtrl_StatusBar->OnSetAudioParam(param);
  return RemoteParamAnswer::kRefuse;
}

RemoteParamAnswer KQWndMainFrameCtrl::OnSetVideoParamByRemote(Obj<VideoParamObj> param) {
  if (!param) return RemoteParamAnswer::kRefuse;
  if (auto* front = UiServices::frontServices(); front && front->isSupportSVCServer()) return RemoteParamAnswer::kRefuse;
  auto first = VideoDeviceAdaptor::initWithIndex(0);
  const int count = first ? first->getCapDevicesCount() : 0;
  // An index from another participant: negative ones are as foreign as those past the end.
  if (param->nCapDevIndex < 0 || param->nCapDevIndex >= count) return RemoteParamAnswer::kRefuse;
  auto* data = ConfDataContainerAdaptor::getInstance();
  auto stored = std::make_shared<VideoParamObj>();
  if (data->config && data->config->ReadVideoParam(stored.get(), uint8_t(param->nCapDevIndex)) &&
      stored->isEqual(param.get()))
    return RemoteParamAnswer::kRefuse;
  if (!wndCtrl_SystemSet) return RemoteParamAnswer::kRefuse;
  wndCtrl_SystemSet->initVideo();
  const int64_t offered = std::clamp<int64_t>(wndCtrl_SystemSet->videoResolution(), 0, std::size(kShortResolutionTable));
  if (offered > 0) {
    if (param->nWidth < kShortResolutionTable[0].width) {
      param->nWidth = kShortResolutionTable[0].width;
      param->nHeigth = kShortResolutionTable[0].height;
    } else {
      for (int64_t row = offered - 1; row >= 0; --row) {
        if (kShortResolutionTable[row].width > param->nWidth) continue;
        param->nWidth = kShortResolutionTable[row].width;
        param->nHeigth = kShortResolutionTable[row].height;
        break;
      }
    }
  }
  wndCtrl_SystemSet->remoteSystemSet(param);
  if (viewCtrl_VideoArea) viewCtrl_VideoArea->resetLocalVideoItem(uint64_t(param->nCapDevIndex));
  return RemoteParamAnswer::kRefuse;
}

// Camera devices.

std::shared_ptr<VideoDeviceObject> KQWndMainFrameCtrl::findVideoDevice(uint64_t mediaId) const {
  for (const auto& device : videoDevices)
    if (device && device->mediaID == mediaId) return device;
  return nullptr;
}

void KQWndMainFrameCtrl::removeVideoDevice(uint64_t mediaId) {
  auto at = std::find_if(videoDevices.begin(), videoDevices.end(),
                         [mediaId](const auto& device) { return device && device->mediaID == mediaId; });
  if (at != videoDevices.end()) videoDevices.erase(at);
}

void KQWndMainFrameCtrl::cameraStateChange() {
  auto local = LocalUser();
  auto map = local && local->vclMgr ? local->vclMgr->getChannelMap() : nullptr;
  if (!map) return;
  // A dictionary's order is no order: the channels go by media id, so the lowest one is
  // device 0 on every call.
  std::vector<std::shared_ptr<VideoChannelObj>> channels;
  for (const auto& entry : map->entries())
    if (auto channel = std::dynamic_pointer_cast<VideoChannelObj>(entry.second)) channels.push_back(channel);
  std::sort(channels.begin(), channels.end(), [](const auto& a, const auto& b) { return a->bID < b->bID; });
  for (size_t k = 0; k < channels.size(); ++k) {
    auto device = findVideoDevice(channels[k]->bID);
    if (!device) {
      device = std::make_shared<VideoDeviceObject>(channels[k]->bID, long(k));
      videoDevices.push_back(device);
    }
    if (isForbidCamera)
      disableCamera(device->videoAdaptor);
    else
      notDisableCamera(device->videoAdaptor);
  }
}

void KQWndMainFrameCtrl::disableCamera(const std::shared_ptr<VideoDeviceAdaptor>& adaptor) {
  if (!adaptor) {
    KQLogAdaptor::Log("设备adptor对象为空，禁用失败");
    return;
  }
  auto bundle = NSBundle::mainBundle();
  const std::string path = bundle ? bundle->pathForImageResource("camera_disable") : std::string();
  KQLogAdaptor::LogWithFormat("image path = %s", path.c_str());
  if (path.empty()) {
    KQLogAdaptor::Log("获取禁用图片失败，禁用失败");
    return;
  }
  auto text = NSMutableString::make();
  text->setString(path);
  adaptor->enableCaptureData(false, text.get());
}

void KQWndMainFrameCtrl::notDisableCamera(const std::shared_ptr<VideoDeviceAdaptor>& adaptor) {
  if (adaptor) adaptor->enableCaptureData(true, nullptr);
}

// Feedback guard.

void KQWndMainFrameCtrl::handleHowlChanged(int32_t level) {
  // The engine's thread: the main queue keeps the levels in their order of arrival.
  std::weak_ptr<KQWndMainFrameCtrl> weak = self();
  dispatchMainAsync([weak, level] {
    if (auto ctrl = weak.lock()) ctrl->howlLevelArrived(level);
  });
}

void KQWndMainFrameCtrl::howlLevelArrived(int32_t level) {
  KQLogAdaptor::LogWithFormat("啸叫等级: HowlLevel = %d \n", level);
  if (level < kHowlLevelCounted) {
    KQLogAdaptor::Log("啸叫级别不够，置空时间");
    howlAudioTimeStart.reset();
    return;
  }
  auto local = LocalUser();
  if (!local) return;
  if (!local->audioChannel || local->audioChannel->bState != 2) {
    KQLogAdaptor::Log("没有广播自己音频，所有置空时间");
    howlAudioTimeStart.reset();
    return;
  }
  const double now = double(NSRunLoop::nowMs()) / 1000;
  if (howlAudioTimeStart) {
    const double elapsed = now - *howlAudioTimeStart;
    KQLogAdaptor::LogWithFormat("==>timeDistance:%f", elapsed);
    if (elapsed <= kHowlLasting && level < kHowlLevelAtOnce) return;
  } else {
    howlAudioTimeStart = now;
    if (level < kHowlLevelAtOnce) return;
  }
  if (hasInFiveSeconds) return;
  KQLogAdaptor::Log("需要关闭音频");
  KQDataManager::shared().setIsHowlCloseAudio(true);
  if (m_adaptor) m_adaptor->UserAudioState(local->dwUserID, local->audioChannel->bID, 0);
  howlAudioTimeStart.reset();
  hasInFiveSeconds = true;
  std::weak_ptr<KQWndMainFrameCtrl> weak = self();
  DispatchTimerManager::sharedInstance().scheduledDispatchTimerWithName(kHowlHoldTimer, kHowlHold, false, [weak] {
    KQLogAdaptor::Log("==>5S timeout");
    if (auto ctrl = weak.lock()) ctrl->hasInFiveSeconds = false;
  });
}

int32_t KQWndMainFrameCtrl::handleDelayDetectCallBack(uint64_t state, int32_t delay) {
  KQLogAdaptor::LogWithFormat("回音:%" PRIu64 " ,delay:%d", state, delay);
  return 0;
}
