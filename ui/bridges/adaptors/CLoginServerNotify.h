#pragma once
// The login state's (2) notify: forwards each callback, on the calling (main) thread, to
// a delegate held weakly; once the delegate is gone a call does nothing and a BOOL
// answer is NO. Owned by its adaptor.
#include <memory>

#include "clientcommon/meetingcore/ConfStateCallbacks.h"
#include "ui/bridges/adaptors/LoginNotifyForwarding.h"

class LoginStateDelegate {
 public:
  virtual void OnActionResult(NSInteger /*result*/) {}
  virtual void OnSessionClosed() {}
  virtual void OnSessionCreateFailed() {}
  virtual bool OnNotNeedUpdate() { return false; }
  virtual bool OnNeedUpdate(bool /*force*/, const std::shared_ptr<NSMutableString>& /*version*/,
                            const std::shared_ptr<NSMutableArray>& /*downloadUrl*/) {
    return false;
  }

 protected:
  ~LoginStateDelegate() = default;
};

class CLoginServerNotify final : public LoginConfStateCallback {
 public:
  void OnActionResult(uint32_t result) override;
  void OnSessionClosed() override;
  void OnSessionCreateFailed() override;
  void Reserved3() override {}
  void OnCancelLogin(HandlerMsg* /*msg*/) override {}
  void OnConfStateEvent4(HandlerMsg* /*msg*/) override {}
  void Reserved6() override {}
  bool OnNotNeedUpdate() override;
  bool OnNeedUpdate(bool force, const char* version, const std::vector<std::string>& addresses) override;

  std::weak_ptr<LoginStateDelegate> delegate;
};
