#pragma once
// Manual roll call of one user (GetAction 8), user-to-user message 6724. Called and
// notified on the application pump's thread.
#include <cstdint>

#include "base/wtypes.h"
#include "windows/client/meetingcore/MeetingActions.h"
#include "windows/client/meetingcore/MeetingRecords.h"

namespace meetingcore {

class IMeetingManualRollCallNotify : public INotify {
 public:
  virtual void OnManualRollCall(uint32_t /*srcUserId*/, const GUID& /*guid*/, ManualRollCallType /*type*/) {}
};

class IMeetingManualRollCallAction : public IObservedAction<IMeetingManualRollCallNotify> {
 public:
  // Whether the command went out.
  virtual bool StartManualRollCall(uint32_t srcUserId, uint32_t userId, const GUID& guid,
                                   ManualRollCallType type) = 0;
};

}  // namespace meetingcore
