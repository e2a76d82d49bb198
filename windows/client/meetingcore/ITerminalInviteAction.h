#pragma once
// Calling terminals and telephone numbers into the meeting (GetAction 20): requests
// 6741, 6743 and 6746, replies 6742 and 6744, call states 6745. Each operation answers
// whether its command went out. Called and notified on the application pump's thread.
#include <cstdint>
#include <list>
#include <string>

#include "windows/client/meetingcore/MeetingActions.h"
#include "windows/client/meetingcore/MeetingRecords.h"

namespace meetingcore {

class ITerminalInviteNotify : public INotify {
 public:
  virtual void OnCallUserRsp(CallInfo::CallType /*type*/, int32_t /*result*/, const std::list<CallInfo>& /*callees*/) {}
  virtual void OnCallState(CallInfo::CallType /*type*/, int32_t /*state*/, int32_t /*releaseCause*/,
                           const std::wstring& /*calleeNum*/) {}
  virtual void OnCallUserListRsp(CallInfo::CallType /*type*/, int32_t /*result*/, const CallInfo& /*callee*/) {}
};

class ITerminalInviteAction : public IObservedAction<ITerminalInviteNotify> {
 public:
  // False, nothing sent, for no callees.
  virtual bool CallUserReq(CallInfo::CallType type, const std::list<CallInfo>& callees) = 0;
  virtual bool CallUserListReq(CallInfo::CallType type, const std::list<CallInfo>& callees) = 0;
  virtual bool CallUserAnswer(uint32_t callerUserId, uint32_t roomId, CallInfo::CallType type) = 0;
};

}  // namespace meetingcore
