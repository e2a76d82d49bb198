#pragma once
// What the member panel's menus and buttons ask of the meeting window that holds it:
// the messages for a missing right, the video area's tiles, a private chat and the
// remote settings window. Commands go out through the window's in-meeting adaptor
// (IMeetingWindow). Main thread only.
#include <cstdint>
#include <memory>

class RoomUserInfoObj;

class KQViewMeetingUserHost {
 public:
  virtual ~KQViewMeetingUserHost() = default;
  // An action on another participant that the local user's rights do not allow.
  virtual void showApplyManagerAlert() = 0;
  // An action on the local user's own audio or video that the rights do not allow.
  virtual void main_notPermissionSheet() = 0;
  virtual void addUserVideo(uint64_t userId, uint64_t mediaId) = 0;
  virtual void removeUserVideo(uint64_t userId, uint64_t mediaId) = 0;
  virtual void chatWithUser(const std::shared_ptr<RoomUserInfoObj>& user) = 0;
  // Shows the remote audio and video settings window for that participant.
  virtual void showRemoteSystemSet(uint64_t userId) = 0;
};
