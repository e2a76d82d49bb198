// The data area's share half: desktop-share and media-share tabs, the desktop share's
// sound and the viewer reset.
#include <typeinfo>

#include "ui/bridges/adaptors/AudioDeviceAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/KQLogAdaptor.h"
#include "ui/bridges/adaptors/MultiAVMPAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/dataarea/KQViewMediaShareCtrl.h"
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"
#include "ui/dataarea/KQViewVNCCtrl.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/meeting/services/AudioDeviceSource.h"

namespace {

constexpr uint8_t kSharing = 2;
constexpr int32_t kVirtualTerminalType = 16;
constexpr uint8_t kVncSoundId = 253;
constexpr uint8_t kVncSoundMediaType = 1;
constexpr double kResetInterval = 6.0;

UserMgrAdaptor* ShareUsers() {
  auto* data = ConfDataContainerAdaptor::getInstance();
  return data ? data->userMgr.get() : nullptr;
}

// What the share half reads of a participant's record (an empty record for 0 or an
// unknown id).
struct ShareUser {
  uint64_t dwUserID = 0;
  int32_t TerminalType = 0;
  uint8_t bVNCState = 0, bVNCAudioID = 0;
};

ShareUser ShareUserRecord(uint64_t userId) {
  ShareUser user;
  RoomUserInfoObj record;
  UserMgrAdaptor* users = ShareUsers();
  if (userId == 0 || !users || !users->getUser(userId, &record)) return user;
  user.dwUserID = record.dwUserID;
  user.TerminalType = record.TerminalType;
  user.bVNCState = record.bVNCState;
  user.bVNCAudioID = record.bVNCAudioID;
  return user;
}

uint64_t ShareLocalUserID() {
  UserMgrAdaptor* users = ShareUsers();
  return users ? users->getLocalUserID() : 0;
}

std::string ShareTitleText(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

}  // namespace

template <class Ctrl>
std::shared_ptr<Ctrl> KQViewMeetingDataAreaCtrl::AddShareTab(const char* nibName, const char* titleKey, int32_t dataType,
                                                              uint64_t sharer, const std::function<void(Ctrl&)>& hand) {
  auto ctrl = KQViewMeetingDataItemCtrl::initWithNibName<Ctrl>(nibName, nullptr);
  if (!ctrl || m_destroyed) return nullptr;
  auto tab = addMeetingDataItem(ctrl, ShareTitleText(titleKey), dataType, sharer, static_cast<int32_t>(sharer));
  if (tab) {
    ctrl->int_UserData = static_cast<uint64_t>(tab->itemID());
    hand(*ctrl);
    if (dataType == kDataTypeDesktopShare) m_tabBar->selectItem(tab->itemID());
  }
  ctrl->userID = sharer;
  return tab ? ctrl : nullptr;
}

// Desktop share --------------------------------------------------------------------------

void KQViewMeetingDataAreaCtrl::UserVNCState(uint64_t userId, uint8_t state) {
  if (m_destroyed) return;
  auto existing = std::dynamic_pointer_cast<KQViewVNCCtrl>(findFirstMeetingDataItem(kItemTypeDesktopShare));
  const uint64_t host = existing ? existing->getVNCHostUserID() : 0;
  const ShareUser hostRecord = ShareUserRecord(host);
  const bool ownTab = existing && hostRecord.TerminalType != kVirtualTerminalType && host != 0 &&
                      hostRecord.dwUserID == ShareLocalUserID();
  std::shared_ptr<KQViewVNCCtrl> ctrl;
  if (ownTab) {
    existing->UserVNCState(userId, state);
    ctrl = existing;
  } else if (existing && hostRecord.bVNCState == kSharing) {
    // The local user's share replaces the one shown.
    existing->OnUserVNCState(host, 0);
    removeVNVViewOrMSView(existing);
  } else if (existing) {
    existing->UserVNCState(userId, state);
    ctrl = existing;
  }
  if (!ctrl) {
    if (state != kSharing) return;
    const char* title = hostRecord.TerminalType == kVirtualTerminalType ? "meetingDataArea_TabBarItem_AppShare"
                                                                         : "meetingDataArea_TabBarItem_DesktopShare";
    ctrl = AddShareTab<KQViewVNCCtrl>(KQViewVNCCtrl::kNibName, title, kDataTypeDesktopShare, userId,
                                      [userId, state](KQViewVNCCtrl& tab) { tab.UserVNCState(userId, state); });
    if (!ctrl) return;
    m_tabBar->OnUserDataState(userId, 2);
  }
  // Only a start makes the user the tab's owner.
  if (state == kSharing) ctrl->userID = userId;
  if (state == 0) removeVNVViewOrMSView(ctrl);
}

void KQViewMeetingDataAreaCtrl::OnUserVNCState(uint64_t userId, uint8_t state) {
  if (m_destroyed) return;
  if (state == kSharing && userId == ShareLocalUserID()) return;
  auto ctrl = std::dynamic_pointer_cast<KQViewVNCCtrl>(findFirstMeetingDataItem(kItemTypeDesktopShare));
  // While the local user hosts, the window decides when that share ends (it stops it first
  // for a terminal's start): a participant's event never turns the host's tab into a
  // viewer, which would leave the local desktop served after the user's own stop.
  if (ctrl && ctrl->vncHostCfgObj) return;
  const uint64_t host = ctrl ? ctrl->getVNCHostUserID() : 0;
  if (ctrl) {
    ctrl->OnUserVNCState(userId, state);
  } else if (state == kSharing) {
    ctrl = AddShareTab<KQViewVNCCtrl>(KQViewVNCCtrl::kNibName, "meetingDataArea_TabBarItem_AppShare",
                                      kDataTypeDesktopShare, userId,
                                      [userId](KQViewVNCCtrl& tab) { tab.OnUserVNCState(userId, kSharing); });
  }
  if (!ctrl) return;
  if (state == kSharing) ctrl->userID = userId;
  if (state == 0 && userId == host) removeVNVViewOrMSView(ctrl);
}

void KQViewMeetingDataAreaCtrl::closeUserVNC(uint64_t userId) {
  if (m_destroyed || userId == ShareLocalUserID()) return;
  auto ctrl = std::dynamic_pointer_cast<KQViewVNCCtrl>(findFirstMeetingDataItem(kItemTypeDesktopShare));
  if (!ctrl || ctrl->getVNCHostUserID() != userId) return;
  // The record may be gone with the user: a source held for the user goes too.
  const bool sound = ShareUserRecord(userId).bVNCAudioID == kVncSoundId || (vncAudioSourceID != 0 && m_vncAudioUserID == userId);
  if (sound) stopRecvVNCAudioWithUserID(userId);
  ctrl->OnUserVNCState(userId, 0);
  removeVNVViewOrMSView(ctrl);
}

// Desktop-share sound ---------------------------------------------------------------------

void KQViewMeetingDataAreaCtrl::OnUserVNCAudioState(uint64_t userId, uint8_t audioShareId) {
  if (m_destroyed || userId == 0) return;
  if (audioShareId == kVncSoundId) startRecvVNCAudioWithUserID(userId);
  else stopRecvVNCAudioWithUserID(userId);
}

void KQViewMeetingDataAreaCtrl::startRecvVNCAudioWithUserID(uint64_t userId) {
  // One source at a time: the one held goes with its reception first.
  if (vncAudioSourceID != 0) stopRecvVNCAudioWithUserID(m_vncAudioUserID);
  auto audio = meeting_audio::MakeAudioDevice();
  vncAudioSourceID = audio ? audio->addSource() : 0;
  if (vncAudioSourceID == 0) return;
  m_vncAudioUserID = userId;
  if (auto media = mediaProcessor ? mediaProcessor() : nullptr)
    media->startRecvMedia(static_cast<uint32_t>(userId), kVncSoundMediaType, kVncSoundId,
                          static_cast<uint64_t>(vncAudioSourceID));
}

void KQViewMeetingDataAreaCtrl::stopRecvVNCAudioWithUserID(uint64_t userId) {
  // Only the sound held for that user: another participant's stop leaves it playing.
  if (vncAudioSourceID == 0 || userId != m_vncAudioUserID) return;
  if (auto media = mediaProcessor ? mediaProcessor() : nullptr) media->stopRecvMedia(static_cast<uint32_t>(userId), kVncSoundMediaType, kVncSoundId);
  if (auto audio = meeting_audio::MakeAudioDevice()) audio->removeSource(static_cast<uint32_t>(vncAudioSourceID));
  vncAudioSourceID = 0;
  m_vncAudioUserID = 0;
}

// Media share ---------------------------------------------------------------------------

void KQViewMeetingDataAreaCtrl::OnUserMediaShare(uint64_t userId, uint8_t audioShareId, uint8_t videoShareId,
                                                 uint8_t state) {
  if (m_destroyed) return;
  auto ctrl = std::dynamic_pointer_cast<KQViewMediaShareCtrl>(findFirstMeetingDataItem(kItemTypeMediaShare));
  const bool active = userId == ~uint64_t{0} || audioShareId != 0 || videoShareId != 0 || state != 0;
  if (!active) {
    if (!ctrl) return;
    ctrl->OnUserMediaShare(userId, audioShareId, videoShareId, state);
    removeVNVViewOrMSView(ctrl);
    return;
  }
  if (ctrl) {
    ctrl->OnUserMediaShare(userId, audioShareId, videoShareId, state);
    // The owner is the sharer the tab receives: an event the tab ignored changes no owner.
    ctrl->userID = ctrl->getMediaShareUserID() != 0 ? ctrl->getMediaShareUserID() : userId;
    return;
  }
  AddShareTab<KQViewMediaShareCtrl>(KQViewMediaShareCtrl::kNibName, "meetingDataArea_TabBarItem_MediaShare",
                                    kDataTypeMediaShare, userId, [=, this](KQViewMediaShareCtrl& tab) {
                                      tab.mediaProcessor = mediaProcessor;
                                      tab.OnUserMediaShare(userId, audioShareId, videoShareId, state);
                                    });
}

void KQViewMeetingDataAreaCtrl::closeUserMediaShare(uint64_t userId) {
  if (m_destroyed || userId == ShareLocalUserID()) return;
  auto ctrl = std::dynamic_pointer_cast<KQViewMediaShareCtrl>(findFirstMeetingDataItem(kItemTypeMediaShare));
  if (!ctrl || ctrl->getMediaShareUserID() != userId) return;
  ctrl->OnUserMediaShare(userId, 0, 0, 0);
  removeVNVViewOrMSView(ctrl);
}

// Removal -------------------------------------------------------------------------------

void KQViewMeetingDataAreaCtrl::removeVNVViewOrMSView(const ItemRef& ctrl) {
  if (!ctrl) return;
  int64_t itemId = 0;
  bool found = false;
  for (const auto& [id, registered] : m_ctrls)
    if (registered == ctrl) {
      itemId = id;
      found = true;
      break;
    }
  if (!found) return;
  EraseCtrl(itemId);
  if (ctrl->isViewLoaded()) ctrl->view()->removeFromSuperview();
  // The registry's key is the tab id (the controller's int_UserData).
  m_tabBar->removeButtonItem(itemId);
  if (typeid(*ctrl) == typeid(KQViewVNCCtrl) && activeDataType == kDataTypeDesktopShare) {
    activeDataType = kDataTypeNone;
    m_tabBar->selectLastWBItem();
  }
}

// Viewer reset ----------------------------------------------------------------------------

void KQViewMeetingDataAreaCtrl::setIsNeedResetVnc(bool reset) {
  isNeedResetVnc = reset;
  BLGCDTimer::cancelTimer(vncResetTimer);
  vncResetTimer.reset();
  if (!reset || m_destroyed) return;
  std::weak_ptr<KQViewMeetingDataAreaCtrl> weak =
      std::static_pointer_cast<KQViewMeetingDataAreaCtrl>(NSObject::shared_from_this());
  // On the main queue: the flag, the timer and the tabs stay on the main thread.
  vncResetTimer = BLGCDTimer::timerWithStartTime(0, kResetInterval, true, false, [weak](const BLTimer&) {
    if (auto self = weak.lock()) self->resetVncSession();
  });
}

void KQViewMeetingDataAreaCtrl::resetVncSession() {
  if (!isNeedResetVnc || m_destroyed) return;
  std::vector<std::shared_ptr<KQViewVNCCtrl>> viewers;
  // Viewers only: a reset still pending from an earlier viewer leaves the local host alone.
  for (const auto& [id, ctrl] : m_ctrls)
    if (typeid(*ctrl) == typeid(KQViewVNCCtrl))
      if (auto viewer = std::static_pointer_cast<KQViewVNCCtrl>(ctrl); !viewer->vncHostCfgObj) viewers.push_back(viewer);
  for (const auto& viewer : viewers) {
    KQLogAdaptor::Log("VNC 开始重新连接");
    viewer->restartVncView();
    // Sound again only for a share that carries it.
    if (ShareUserRecord(viewer->userID).bVNCAudioID == kVncSoundId)
      startRecvVNCAudioWithUserID(viewer->userID);
  }
}
