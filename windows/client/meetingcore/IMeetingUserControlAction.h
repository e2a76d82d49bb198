#pragma once
// The department tree, the offline users, removing a user and asking for the chair
// right (GetAction 3). Each operation answers whether its command went out. Called and
// notified on the application pump's thread.
#include <cstdint>
#include <list>
#include <string>

#include "windows/client/meetingcore/MeetingActions.h"
#include "windows/client/meetingcore/RoomLoginRecords.h"

namespace meetingcore {

class IMeetingUserControlNotify : public INotify {
 public:
  // last is 1 on the reply's final portion.
  virtual void OnDeptListRep(const std::list<DeptNodeInfo>& /*nodes*/, int /*last*/) {}
  virtual void OnUserKicked(uint32_t /*kickId*/) {}
  // managerState is 2 when the chair right was granted, else 0.
  virtual void OnReqChairRightRet(int /*result*/, uint8_t /*managerState*/) {}
};

class IMeetingUserControlAction : public IObservedAction<IMeetingUserControlNotify> {
 public:
  virtual bool QueryDeptInfo() = 0;
  virtual bool QueryOfflineUser() = 0;
  virtual bool KickUser(uint32_t userId) = 0;
  // The password travels to the server only; log lines show it masked.
  virtual bool RequestChairRights(int right, const std::wstring& password) = 0;
};

}  // namespace meetingcore
