#pragma once
// The main-room switch state's notify: forwards to any delegate object that adopts
// SwitchRoomDelegate, on the calling (main) thread; the view steps are only logged.
// Owned by its adaptor.
#include <memory>

#include "clientcommon/meetingcore/ConfStateCallbacks.h"
#include "platform/foundation/NSObject.h"
#include "ui/bridges/notifies/StartupRoomDelegates.h"

class SwitchMainRoomNotify final : public SwitchMainConfStateCallback {
 public:
  virtual ~SwitchMainRoomNotify() = default;
  void OnActionResult(uint32_t result) override;
  void OnUserCancel() override;
  void OnSessionClosed() override;
  void OnSessionCreateFailed() override;
  void OnState(int32_t step) override;
  void OnInitModuleFailed(uint32_t /*module*/, uint32_t /*result*/) override {}
  void InputRoomPassword(bool fromFrontServer) override;
  void EnterIntoMainRoomView();
  void BackToGroupRoom();

  std::weak_ptr<NSObject> delegate;

 private:
  std::shared_ptr<SwitchRoomDelegate> Held() const {
    return std::dynamic_pointer_cast<SwitchRoomDelegate>(delegate.lock());
  }
};
