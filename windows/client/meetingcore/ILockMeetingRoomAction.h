#pragma once
// Locking the room and answering users who knock at it (GetAction 4). Called and
// notified on the application pump's thread.
#include <cstdint>
#include <string>

#include "windows/client/meetingcore/MeetingActions.h"

namespace meetingcore {

class ILockMeetingRoomNotify : public INotify {
 public:
  virtual void OnKnockUserNotify(uint32_t /*userId*/, const std::wstring& /*displayName*/,
                                 const std::wstring& /*nickName*/, int /*online*/) {}
};

class ILockMeetingRoomAction : public IObservedAction<ILockMeetingRoomNotify> {
 public:
  virtual void LockRoom() = 0;
  virtual void UnlockRoom() = 0;
  // 6504 with Allow 1 or 0; whether it went out.
  virtual bool AllowKnockUser(uint32_t userId) = 0;
  virtual bool DisallowKnockUser(uint32_t userId) = 0;
};

}  // namespace meetingcore
