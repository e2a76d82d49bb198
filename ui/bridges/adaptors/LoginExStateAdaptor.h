#pragma once
// The front-server login state (4), kept only when the controller's state 4 is a
// LoginFrontServerConfState: login, room list, cancel, start-up; reports through
// CLoginServerExNotify to a LoginExStateDelegate. Main thread only.
#include "ui/bridges/adaptors/BaseStateAdaptor.h"

class LoginExStateAdaptor final : public BaseStateAdaptor, public BaseStateAdaptorProtocol {
 public:
  ~LoginExStateAdaptor() override;
  void setUICallback(const Id& delegate) override;

  void checkNeedUpdate() {}
  void loginServer();
  void queryRoomList();
  void cancelLogin();
  void startupRoom();
};
