#pragma once
// Rolling captions on the participants' screens (GetAction 5). Each operation answers
// whether its command went out. Called and notified on the application pump's thread.
#include <cstdint>
#include <list>

#include "windows/client/meetingcore/MeetingActions.h"
#include "windows/client/meetingcore/MeetingRecords.h"

namespace meetingcore {

class IMeetingSubtitleNotify : public INotify {
 public:
  virtual void OnSubtitle(const MeetingSubtitle& /*caption*/) {}
  virtual void OnSubtitleClose() {}
};

class IMeetingSubtitleAction : public IObservedAction<IMeetingSubtitleNotify> {
 public:
  // 6515; no users means everyone (UserID 0).
  virtual bool StartSubtitle(const std::list<uint32_t>& users, const MeetingSubtitle& caption) = 0;
  // 6550.
  virtual bool StopSubtitle() = 0;
};

}  // namespace meetingcore
