#pragma once
// The conference state controller: keeps the current conference state and one object
// per state, made on first use, and hands every message 1125 to the state that is
// current when the bus delivers it (not when it was posted). The user interface drives
// the states (ConfStates.h); each state operation makes its state current, drives its
// action and posts a code, to which the then-current state reacts.
//
// Threads: states are driven and messages delivered on the main thread. Posters on
// other threads may read the current type, so it is atomic; m_lock guards the map.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "base/WLock.h"
#include "clientcommon/meetingcore/ConfActionFactory.h"
#include "clientcommon/meetingcore/MsgMgr.h"

class ConfState;

using ConfStateType = int32_t;

enum : ConfStateType {
  CONF_STATE_NONE = 0,
  CONF_STATE_LOGIN = 2,
  CONF_STATE_SELECT_ROOM = 3,
  CONF_STATE_LOGIN_FRONT_SERVER = 4,
  CONF_STATE_STARTUP_ROOM = 5,
  CONF_STATE_MAIN_ROOM = 6,
  CONF_STATE_GROUP_ROOM = 7,
  CONF_STATE_SWITCH_GROUP = 8,
  CONF_STATE_SWITCH_MAIN = 9,
  // The entrance-configuration session's processor; never a state.
  CONF_STATE_ENTRANCE_CONFIG = 11,
};

class ConfStateController : public MsgHandler {
 public:
  // Registers with the bus. actions: where the states get their actions.
  explicit ConfStateController(MsgMgr* bus = MsgMgr::GetInstance(),
                               ConfActionFactory actions = ConfActionFactory::Default());
  ~ConfStateController() override;
  ConfStateController(const ConfStateController&) = delete;
  ConfStateController& operator=(const ConfStateController&) = delete;

  // Message 1125 goes to the current state; anything else answers false.
  bool HandleMsg(HandlerMsg* msg) override;

  // 11 is ignored.
  void SetCurState(ConfStateType type);
  ConfStateType GetCurStateType() const { return m_curState.load(); }
  // The state of the type, made on first use; null for a type without a state.
  ConfState* GetConfState(ConfStateType type);
  // A new state of the type; null for 1, for types outside 0..9, or without memory.
  static std::unique_ptr<ConfState> CreateConfState(ConfStateType type, ConfStateController* owner);

  // Posts message 1125 with the code and parameter.
  void PostStateEvent(uint64_t code, uint64_t param = 0);
  ConfActionFactory& Actions() { return m_actions; }

 private:
  std::atomic<ConfStateType> m_curState{CONF_STATE_NONE};
  std::map<ConfStateType, std::unique_ptr<ConfState>> m_states;  // guarded by m_lock
  WBASELIB::WLock m_lock;
  MsgMgr* m_bus;
  ConfActionFactory m_actions;
};
