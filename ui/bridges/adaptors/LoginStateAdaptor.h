#pragma once
// The login state (2), kept only when the controller's state 2 is a LoginConfState:
// login (the update check is the same call), cancel; reports through CLoginServerNotify.
// Main thread only.
#include "ui/bridges/adaptors/BaseStateAdaptor.h"

class LoginStateAdaptor final : public BaseStateAdaptor, public BaseStateAdaptorProtocol {
 public:
  ~LoginStateAdaptor() override;
  void setUICallback(const Id& delegate) override;

  void checkNeedUpdate();
  void loginServer();
  void cancelLogin();
  void loginDone() {}
};
