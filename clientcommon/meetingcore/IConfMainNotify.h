#pragma once
// The in-meeting notify: everything the meeting-room action reports to the user
// interface. Slot 0 is IActionNotify's; the reports of slots 1 to 129 arrive with the
// in-meeting handlers, in their places; slots 130 to 133 are the meeting-room and
// group-room states' own, empty in this user interface.
//
// Threads: main thread only. Not owned by the core.
#include "clientcommon/meetingcore/ConfActions.h"

class IConfMainNotify : public IActionNotify {
 public:
  virtual void OnStartMeetingRoom(HandlerMsg* /*msg*/) {}
  virtual void OnConfStateEvent14(HandlerMsg* /*msg*/) {}
  virtual void OnConfStateEvent15(HandlerMsg* /*msg*/) {}
  virtual void OnExitMeetingRoom(HandlerMsg* /*msg*/) {}

 protected:
  ~IConfMainNotify() = default;
};

// The user interface's meeting-room notify.
class MainRoomConfStateCallback : public IConfMainNotify {
 protected:
  ~MainRoomConfStateCallback() = default;
};
