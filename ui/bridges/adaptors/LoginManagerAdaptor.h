#pragma once
// Stands beside the state adaptors: owns an OCLoginManagerNotify with no delegate; its
// four requests do nothing and answer NO. Main thread only.
#include <memory>
#include <string>

#include "platform/foundation/NSObject.h"

class OCLoginManagerNotify;

class LoginManagerAdaptor final : public NSObject {
 public:
  LoginManagerAdaptor();
  ~LoginManagerAdaptor() override;

  bool loginWithCode(const std::string& /*code*/, const std::string& /*password*/) { return false; }
  bool loginWithAccount(const std::string& /*account*/, const std::string& /*password*/) { return false; }
  bool startMeeting(const std::string& /*room*/, bool /*password*/) { return false; }
  bool logout() { return false; }

  OCLoginManagerNotify* notify() const { return p_Notify.get(); }

 private:
  std::unique_ptr<OCLoginManagerNotify> p_Notify;
};
