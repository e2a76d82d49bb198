#pragma once
// Muting the whole room (GetAction 2). Called and notified on the application pump's
// thread.
#include <cstdint>

#include "windows/client/meetingcore/MeetingActions.h"

namespace meetingcore {

class IMeetingControlNotify : public INotify {
 public:
  virtual void OnSilentNotify(uint32_t /*srcUserId*/) {}
};

class IMeetingControlAction : public IObservedAction<IMeetingControlNotify> {
 public:
  // 6514 from the local user; whether it went out.
  virtual bool MeetingSilent() = 0;
};

}  // namespace meetingcore
