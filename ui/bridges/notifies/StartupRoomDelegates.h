#pragma once
// What the start-up (5) and the two room-switch (8, 9) notifies send. The start-up
// delegate adopts StartupRoomStateDelegate; the switching delegates are any object, and
// hear only what they adopt of SwitchRoomDelegate: an object that does not adopt it gets
// nothing, and a BOOL answer is NO.
#include <memory>

#include "ui/bridges/adaptors/LoginNotifyForwarding.h"

class StartupRoomStateDelegate {
 public:
  virtual void OnSessionClosed() = 0;
  virtual void OnSessionCreateFailed() = 0;
  virtual void OnState(NSInteger step) = 0;
  virtual bool InputRoomPassword() = 0;
  virtual void OnActionResult(NSInteger result) = 0;

 protected:
  ~StartupRoomStateDelegate() = default;
};

class SwitchRoomDelegate {
 public:
  virtual void OnActionResult(NSInteger result) = 0;
  virtual void OnUserCancel() = 0;
  virtual void OnSessionClosed() = 0;
  virtual void OnSessionCreateFailed() = 0;
  virtual void OnState(NSInteger step) = 0;
  virtual bool InputRoomPassword() = 0;

 protected:
  ~SwitchRoomDelegate() = default;
};
