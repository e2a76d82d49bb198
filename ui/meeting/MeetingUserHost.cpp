#include "ui/meeting/MeetingUserHost.h"

#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {
std::shared_ptr<KQWndMainFrameCtrl> openWindow() {
  return KQWndMainFrameCtrl::bExistInstance() ? KQWndMainFrameCtrl::instance() : nullptr;
}
}  // namespace

void MeetingUserHost::showApplyManagerAlert() {
  if (auto window = openWindow()) window->showApplyManagerAlert();
}

void MeetingUserHost::main_notPermissionSheet() {
  if (auto window = openWindow()) window->showNoPermissionSheet();
}

void MeetingUserHost::addUserVideo(uint64_t userId, uint64_t mediaId) {
  if (auto window = openWindow(); window && window->viewCtrl_VideoArea)
    window->viewCtrl_VideoArea->addUserVideo(userId, mediaId);
}

void MeetingUserHost::removeUserVideo(uint64_t userId, uint64_t mediaId) {
  if (auto window = openWindow(); window && window->viewCtrl_VideoArea)
    window->viewCtrl_VideoArea->removeUserVideo(userId, mediaId);
}

void MeetingUserHost::chatWithUser(const std::shared_ptr<RoomUserInfoObj>& user) {
  if (auto window = openWindow(); window && window->viewCtrl_Chat) window->viewCtrl_Chat->chatWithUser(user);
}

void MeetingUserHost::showRemoteSystemSet(uint64_t userId) {
  auto window = openWindow();
  if (!window || !window->wndCtrl_RemoteSystemSet) return;
  window->wndCtrl_RemoteSystemSet->showKQWindow();
  window->wndCtrl_RemoteSystemSet->setDwDstUserID(userId);
}
