#pragma once
// What the two room-switch notifies share: each core callback goes, on the calling (main)
// thread, to the delegate object when it adopts SwitchRoomDelegate; others hear nothing.
#include <memory>

#include "platform/foundation/NSObject.h"
#include "ui/bridges/notifies/StartupRoomDelegates.h"

template <class Callback>
class SwitchRoomForwarder : public Callback {
 public:
  virtual ~SwitchRoomForwarder() = default;
  void OnActionResult(uint32_t result) override {
    if (auto held = Held()) held->OnActionResult(SignedResult(result));
  }
  void OnUserCancel() override {
    if (auto held = Held()) held->OnUserCancel();
  }
  void OnSessionClosed() override {
    if (auto held = Held()) held->OnSessionClosed();
  }
  void OnSessionCreateFailed() override {
    if (auto held = Held()) held->OnSessionCreateFailed();
  }
  void OnState(int32_t step) override {
    if (auto held = Held()) held->OnState(NSInteger(step));
  }
  void OnInitModuleFailed(uint32_t /*module*/, uint32_t /*result*/) override {}
  void InputRoomPassword(bool /*fromFrontServer*/) override {
    if (auto held = Held()) held->InputRoomPassword();
  }

  std::weak_ptr<NSObject> delegate;

 private:
  std::shared_ptr<SwitchRoomDelegate> Held() const {
    return std::dynamic_pointer_cast<SwitchRoomDelegate>(delegate.lock());
  }
};
