#pragma once
// The login state's action: opens the login session and logs the user in at the front
// server (FrontUserLoginAction).
//
// Threads: main thread only.
#include "clientcommon/meetingcore/FrontUserLoginAction.h"

class CLoginServerAction final : public FrontUserLoginAction<ILoginServerAction, ILoginActionNotify> {
 public:
  CLoginServerAction() : FrontUserLoginAction("CLoginServerAction") {}
};
