#pragma once
// The front-login state's action: the user login of FrontUserLoginAction, then the room
// list on the login session it left open.
//
// Threads: main thread only.
#include "clientcommon/meetingcore/FrontUserLoginAction.h"

class LoginFrontServerAction final
    : public FrontUserLoginAction<ILoginFrontServerAction, ILoginFrontServerActionNotify> {
 public:
  LoginFrontServerAction() : FrontUserLoginAction("LoginFrontServerAction") {}

  // Asks for the room list (30002) on the login session, aiming the writer at it; false,
  // sending nothing, when there is none.
  bool QueryRoomList() override;
  void OnFrontRoomListRep(int32_t result, const std::vector<RoomInfo>& rooms, bool isTopNode) override;
};
