#pragma once
// The main-room switch state's notify: forwards to any delegate object that adopts
// SwitchRoomDelegate, on the calling (main) thread; the view steps are only logged.
// Owned by its adaptor.
#include "clientcommon/meetingcore/ConfStateCallbacks.h"
#include "ui/bridges/notifies/SwitchRoomForwarder.h"

class SwitchMainRoomNotify final : public SwitchRoomForwarder<SwitchMainConfStateCallback> {
 public:
  void EnterIntoMainRoomView();
  void BackToGroupRoom();
};
