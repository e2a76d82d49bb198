#pragma once
// The start-up state's (5) notify: forwards to a weakly held delegate on the calling
// (main) thread. A cancel by the user reaches the delegate as a closed session. Owned by
// its adaptor.
#include <memory>

#include "clientcommon/meetingcore/ConfStateCallbacks.h"
#include "ui/bridges/notifies/StartupRoomDelegates.h"

class CStartupRoomNotify final : public StartuptRoomConfStateCallback {
 public:
  virtual ~CStartupRoomNotify() = default;
  void OnActionResult(uint32_t result) override;
  void OnUserCancel() override;
  void OnSessionClosed() override;
  void OnSessionCreateFailed() override;
  void OnState(int32_t step) override;
  void OnInitModuleFailed(uint32_t /*module*/, uint32_t /*result*/) override {}
  // The core asks and does not wait for an answer; the delegate's answer is dropped.
  void InputRoomPassword(bool fromFrontServer) override;

  std::weak_ptr<StartupRoomStateDelegate> delegate;
};
