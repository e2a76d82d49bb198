/*
 * Hands each conference state event from the message bus to one state object and builds those
 * objects on demand. Posting only queues an event; the receiver is looked up when the event comes
 * back through HandleMsg, so a SetCurState in between changes who gets it. The objects stay in one
 * locked map until the controller is destroyed.
 */
#include "clientcommon/meetingcore/ConfStateController.h"

#include <new>

#include "clientcommon/meetingcore/ConfStates.h"

ConfStateController::ConfStateController(MsgMgr* bus, ConfActionFactory actions)
    : m_bus(bus), m_actions(std::move(actions)) {
  // Registered last, once the members exist, since messages can arrive from here on. The bus is
  // not owned and has to outlive the controller, whose destructor uses it again.
  m_bus->RegisterHandler(this);
}

ConfStateController::~ConfStateController() {
  m_bus->UnregisterHandler(this);
  // States (and their actions) go outside the lock: an action's teardown may take the
  // bus lock, which delivery holds before it takes this one.
  std::map<ConfStateType, std::unique_ptr<ConfState>> states;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    states.swap(m_states);
  }
}

bool ConfStateController::HandleMsg(HandlerMsg* msg) {
  if (!msg || msg->msgId != BUS_MSG_STATE_EVENT) return false;
  // The state current now, at delivery, not the one that posted.
  ConfState* state = GetConfState(m_curState.load());
  // The lookup has released m_lock by now, so the state handles the message without holding it.
  return state ? state->HandleMsg(msg) : false;
}

void ConfStateController::SetCurState(ConfStateType type) {
  // Type 11 has no state object; storing it would leave state events without a receiver.
  if (type == CONF_STATE_ENTRANCE_CONFIG) return;
  m_curState.store(type);
}

ConfState* ConfStateController::GetConfState(ConfStateType type) {
  WBASELIB::WAutoLock hold(&m_lock);
  auto found = m_states.find(type);
  if (found != m_states.end()) return found->second.get();
  // Made under the lock, so two threads asking at once get the same object. A failed creation is
  // not stored, and the next call tries again.
  std::unique_ptr<ConfState> state = CreateConfState(type, this);
  if (!state) return nullptr;
  ConfState* made = state.get();
  m_states.emplace(type, std::move(state));
  return made;
}

std::unique_ptr<ConfState> ConfStateController::CreateConfState(ConfStateType type, ConfStateController* owner) {
  switch (type) {
    case CONF_STATE_NONE:
      return std::unique_ptr<ConfState>(new (std::nothrow) NoneConfState(owner));
    case CONF_STATE_LOGIN:
      return std::unique_ptr<ConfState>(new (std::nothrow) LoginConfState(owner));
    case CONF_STATE_SELECT_ROOM:
      return std::unique_ptr<ConfState>(new (std::nothrow) SelectRoomConfState(owner));
    case CONF_STATE_LOGIN_FRONT_SERVER:
      return std::unique_ptr<ConfState>(new (std::nothrow) LoginFrontServerConfState(owner));
    case CONF_STATE_STARTUP_ROOM:
      return std::unique_ptr<ConfState>(new (std::nothrow) StartupRoomConfState(owner));
    case CONF_STATE_MAIN_ROOM:
      return std::unique_ptr<ConfState>(new (std::nothrow) MainRoomConfState(owner));
    case CONF_STATE_GROUP_ROOM:
      return std::unique_ptr<ConfState>(new (std::nothrow) GroupRoomConfState(owner));
    case CONF_STATE_SWITCH_GROUP:
      return std::unique_ptr<ConfState>(new (std::nothrow) SwitchGroupConfState(owner));
    case CONF_STATE_SWITCH_MAIN:
      return std::unique_ptr<ConfState>(new (std::nothrow) SwitchMainConfState(owner));
    default:
      return nullptr;
  }
}

void ConfStateController::PostStateEvent(uint64_t code, uint64_t param) {
  m_bus->PostMsg(BUS_MSG_STATE_EVENT, code, param, nullptr);
}
