#include "ui/bridges/adaptors/SwitchRoomStateAdaptors.h"

#include "clientcommon/meetingcore/ConfStates.h"
#include "ui/bridges/adaptors/StateNotifyFactory.h"

// State 8.

SwitchGroupRoomStateAdaptor::~SwitchGroupRoomStateAdaptor() {
  TakeBack<SwitchGroupConfState>(CONF_STATE_SWITCH_GROUP, HeldNotify<SwitchGroupConfStateCallback>());
  m_pAction = nullptr;
}

void SwitchGroupRoomStateAdaptor::setUICallback(const Id& /*delegate*/) {
  auto* state = HeldState<SwitchGroupConfState>(CONF_STATE_SWITCH_GROUP);
  const auto& make = StateNotifyFactory::Shared().switchGroupRoom;
  if (!m_pNotify && make) m_pNotify = make();
  auto* notify = HeldNotify<SwitchGroupConfStateCallback>();
  if (state && notify) state->SetUICallback(notify);
}

void SwitchGroupRoomStateAdaptor::Switch() {
  if (m_pAction) static_cast<SwitchGroupConfState*>(m_pAction)->Switch();
}

void SwitchGroupRoomStateAdaptor::CancelSwitch() {
  if (m_pAction) static_cast<SwitchGroupConfState*>(m_pAction)->CancelSwitch();
}

void SwitchGroupRoomStateAdaptor::SwitchSuccess() {
  if (m_pAction) static_cast<SwitchGroupConfState*>(m_pAction)->SwitchSuccess();
}

// State 9.

SwitchMainRoomStateAdaptor::~SwitchMainRoomStateAdaptor() {
  TakeBack<SwitchMainConfState>(CONF_STATE_SWITCH_MAIN, HeldNotify<SwitchMainConfStateCallback>());
  m_pAction = nullptr;
}

void SwitchMainRoomStateAdaptor::setUICallback(const Id& /*delegate*/) {
  auto* state = HeldState<SwitchMainConfState>(CONF_STATE_SWITCH_MAIN);
  const auto& make = StateNotifyFactory::Shared().switchMainRoom;
  if (!m_pNotify && make) m_pNotify = make();
  auto* notify = HeldNotify<SwitchMainConfStateCallback>();
  if (state && notify) state->SetUICallback(notify);
}

void SwitchMainRoomStateAdaptor::Switch() {
  if (m_pAction) static_cast<SwitchMainConfState*>(m_pAction)->Switch();
}

void SwitchMainRoomStateAdaptor::CancelSwitch() {
  if (m_pAction) static_cast<SwitchMainConfState*>(m_pAction)->CancelSwitch();
}

void SwitchMainRoomStateAdaptor::SwitchSuccess() {
  if (m_pAction) static_cast<SwitchMainConfState*>(m_pAction)->SwitchSuccess();
}
