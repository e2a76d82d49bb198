#pragma once
// Quick roll call: one user asks others to answer within a time (GetAction 7), through
// user-to-user messages 6721 to 6723. Each operation answers whether its command went
// out. Called and notified on the application pump's thread.
#include <cstdint>
#include <list>

#include "base/wtypes.h"
#include "windows/client/meetingcore/MeetingActions.h"

namespace meetingcore {

class IMeetingRollCallNotify : public INotify {
 public:
  virtual void OnStartQuickRollCall(uint32_t /*srcUserId*/, const GUID& /*guid*/, uint32_t /*duration*/) {}
  virtual void OnStopQuickRollCall(uint32_t /*srcUserId*/, const GUID& /*guid*/) {}
  virtual void OnAckQuickRollCall(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/, const GUID& /*guid*/) {}
};

class IMeetingRollCallAction : public IObservedAction<IMeetingRollCallNotify> {
 public:
  // False, nothing sent, for no users.
  virtual bool StartQuickRollCall(uint32_t srcUserId, const std::list<uint32_t>& users, const GUID& guid,
                                  uint32_t duration) = 0;
  virtual bool QuickRollCallAck(uint32_t srcUserId, uint32_t dstUserId, const GUID& guid) = 0;
  virtual bool StopQuickRollCall(uint32_t srcUserId, const std::list<uint32_t>& users, const GUID& guid) = 0;
};

}  // namespace meetingcore
