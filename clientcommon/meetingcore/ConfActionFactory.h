#pragma once
// The one place the conference states get their actions from. Each state drives its
// action through the interface below; the factory makes it, or answers null when it
// cannot, and the state then holds no action and ignores its operations. Every action
// is this library's; tests may register recording stand-ins instead.
//
// Threads: main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "clientcommon/meetingcore/ConfActions.h"
#include "clientcommon/meetingcore/IConfMainNotify.h"

class SessionEventProcessor;
class IConfMainAction;

// An action as its state drives it: the user interface's notify and the processor of
// the state's session events.
template <class Notify>
class IStateAction : public IAction {
 public:
  using NotifyType = Notify;
  virtual void SetNotify(Notify* notify) = 0;
  virtual void SetSessionEventProcessor(SessionEventProcessor* processor) = 0;
};

class ILoginServerAction : public IStateAction<ILoginActionNotify> {};
class ISelectRoomAction : public IStateAction<ISelectRoomNotify> {};
class ILoginFrontServerAction : public IStateAction<ILoginFrontServerActionNotify> {
 public:
  virtual bool QueryRoomList() = 0;
};
class IStartupRoomAction : public IStateAction<IStartupRoomNotify> {
 public:
  // mode: the join steps, 2 verify the user, 4 verify the room, 8 enter it.
  virtual bool Startup(uint32_t mode) = 0;
};
class ISwitchRoomAction : public IStateAction<IStartupRoomNotify> {};
class IMeetingRoomAction : public IStateAction<IConfMainNotify> {
 public:
  // The user interface's requests to the meeting room.
  virtual IConfMainAction* GetConfMainAction() = 0;
};

struct ConfActionFactory {
  template <class Action>
  using Maker = std::function<std::unique_ptr<Action>()>;

  Maker<ILoginServerAction> login;               // state 2
  Maker<ISelectRoomAction> selectRoom;           // state 3
  Maker<ILoginFrontServerAction> frontLogin;     // state 4
  Maker<IStartupRoomAction> startupRoom;         // state 5
  Maker<IMeetingRoomAction> meetingRoom;         // state 6
  Maker<ISwitchRoomAction> switchGroupRoom;      // state 8
  Maker<ISwitchRoomAction> switchMainRoom;       // state 9

  // This library's actions for states 2 to 6, 8 and 9.
  static ConfActionFactory Default();

  // The maker's action, or null without a maker.
  template <class Action>
  static std::unique_ptr<Action> Make(const Maker<Action>& maker) {
    return maker ? maker() : nullptr;
  }
};
