#pragma once
// The conference actions as their states and the user interface see them: IAction,
// the three operations a state drives, and the notify interfaces through which the
// actions report to the user interface (which implements them, on the main thread,
// and never hands their ownership to the core). Operations the actions call are pure;
// those only the states call have empty bodies, as the user interface leaves them.
// Slot order is the declaration order.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "clientcommon/meetingcore/ConfRecords.h"

struct HandlerMsg;

class IAction {
 public:
  virtual bool Cancel() = 0;
  virtual bool Done() = 0;
  virtual bool Excute() = 0;
  virtual ~IAction() = default;
};

class IActionNotify {
 public:
  virtual void OnActionResult(uint32_t result) = 0;

 protected:
  ~IActionNotify() = default;
};

// The user login at the front server (state 2).
class ILoginActionNotify : public IActionNotify {
 public:
  virtual void OnSessionClosed() = 0;
  virtual void OnSessionCreateFailed() = 0;
  // Four operations no action calls; the login state calls the middle two.
  virtual void Reserved3() {}
  virtual void OnCancelLogin(HandlerMsg* /*msg*/) {}
  virtual void OnConfStateEvent4(HandlerMsg* /*msg*/) {}
  virtual void Reserved6() {}
  // The update check's reports (not called by the login actions).
  // The user interface's answer: whether it handled the report (false: not handled).
  virtual bool OnNotNeedUpdate() { return false; }
  virtual bool OnNeedUpdate(bool /*forced*/, const char* /*version*/, const std::vector<std::string>& /*addresses*/) {
    return false;
  }

 protected:
  ~ILoginActionNotify() = default;
};

// The user login and room list at the front server (state 4).
class ILoginFrontServerActionNotify : public IActionNotify {
 public:
  virtual void OnSessionClosed() = 0;
  virtual void OnSessionCreateFailed() = 0;
  virtual void OnLoadRoomList(const std::vector<RoomInfo>& rooms, bool isTopNode) = 0;
  // Called by the front-login state.
  virtual void OnStartupRoom(HandlerMsg* /*msg*/) {}
  virtual void OnCancelLogin(HandlerMsg* /*msg*/) {}
  virtual ~ILoginFrontServerActionNotify() = default;
  // Not called by the action.
  // The user interface's answer: whether it handled the report (false: not handled).
  virtual bool OnNotNeedUpdate() { return false; }
  virtual bool OnNeedUpdate(bool /*forced*/, const char* /*version*/, const std::vector<std::string>& /*addresses*/) {
    return false;
  }
  virtual void OnLoadRoomFailed(int32_t /*result*/) {}
};

// The room list on an open login session (state 3).
class ISelectRoomNotify : public IActionNotify {
 public:
  virtual void OnSessionClosed() = 0;
  virtual void LoadRoomList(const std::vector<RoomInfo>& rooms, bool isTopNode) = 0;
  virtual void ResetRoomList() {}
  // Called by the room-selection state.
  virtual void OnStartSelectRoom(HandlerMsg* /*msg*/) {}
  virtual void OnSelectedRoom(HandlerMsg* /*msg*/) {}
  virtual void OnCancelSelectRoom(HandlerMsg* /*msg*/) {}

 protected:
  ~ISelectRoomNotify() = default;
};

// The join sequence and the moves between the main room and a group room (states 5,
// 8 and 9).
class IStartupRoomNotify : public IActionNotify {
 public:
  virtual void OnUserCancel() = 0;
  virtual void OnSessionClosed() = 0;
  virtual void OnSessionCreateFailed() = 0;
  virtual void OnState(int32_t step) = 0;
  // module 0 online-meeting join, 1 media processor, 2 file server, 3 online registration.
  virtual void OnInitModuleFailed(uint32_t module, uint32_t result) = 0;
  // fromFrontServer: the front room login asked for it (else the room login).
  virtual void InputRoomPassword(bool fromFrontServer) = 0;

 protected:
  ~IStartupRoomNotify() = default;
};

// The entrance configuration request, before login.
class IEntranceConfigNotify {
 public:
  // 4098 the session was not created, 4099 it closed, -1 a reply without PlatformType
  // or ConfigCenterAddr.
  virtual void OnEntranceConfigFailed(int32_t code) = 0;
  // The address comes without its scheme prefix; the resolve entries as the reply
  // listed them ({number, its addresses}).
  virtual void OnEntranceConfigRep(const char* platformType, const char* version, const char* configCenterAddr,
                                   const std::vector<std::pair<int32_t, std::vector<std::string>>>& resolve) = 0;

 protected:
  ~IEntranceConfigNotify() = default;
};

// The client update check. The download addresses come from an unauthenticated plain
// TCP reply and are passed on as they came: whoever downloads must verify what it gets
// (a signature over the package, fetched over HTTPS), and a forced update is only as
// trustworthy as that check.
class IClientUpdateNotify {
 public:
  // 1 no server address could be built, 2 no server answered usefully.
  virtual void OnCheckUpdateFail(int32_t code) = 0;
  virtual void OnNotNeedUpdate() = 0;
  // forced: the local version is below the minimum the server accepts.
  virtual void OnNeedUpdate(bool forced, const char* version, const std::vector<std::string>& addresses) = 0;

 protected:
  ~IClientUpdateNotify() = default;
};
