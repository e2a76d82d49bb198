#pragma once
// The meeting window as the member panel's host: the window's messages, the video
// area's tiles, the chat panel and the remote settings window of the window that is
// open when the panel asks. Main thread only.
#include <memory>

#include "ui/meeting/members/KQViewMeetingUserHost.h"

class MeetingUserHost final : public KQViewMeetingUserHost {
 public:
  void showApplyManagerAlert() override;
  void main_notPermissionSheet() override;
  void addUserVideo(uint64_t userId, uint64_t mediaId) override;
  void removeUserVideo(uint64_t userId, uint64_t mediaId) override;
  void chatWithUser(const std::shared_ptr<RoomUserInfoObj>& user) override;
  void showRemoteSystemSet(uint64_t userId) override;
};
