#pragma once
// The conference actions as their states and the user interface see them: IAction,
// the three operations a state drives, and the notify interfaces through which the
// actions report to the user interface (which implements them, on the main thread,
// and never hands their ownership to the core). Operations the actions call are pure;
// those only the states call have empty bodies, as the user interface leaves them.
// Slot order is the declaration order.
#include <cstdint>
#include <string>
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
  virtual void OnNotNeedUpdate() {}
  virtual void OnNeedUpdate(bool /*forced*/, const char* /*version*/, const std::vector<std::string>& /*addresses*/) {}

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
  virtual void OnNotNeedUpdate() {}
  virtual void OnNeedUpdate(bool /*forced*/, const char* /*version*/, const std::vector<std::string>& /*addresses*/) {}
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
