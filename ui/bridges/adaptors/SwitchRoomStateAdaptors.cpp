/*
 * Drives the two room-switching states, 8 for a group room and 9 for the main room, with one
 * adaptor each. Both work alike: setUICallback attaches a notify carrying the delegate, the switch
 * calls are forwarded while m_pAction is set, and the destructor takes the notify back. The code
 * is written out twice, so a change to one adaptor has to be repeated in the other to keep them
 * alike.
 */
#include "ui/bridges/adaptors/SwitchRoomStateAdaptors.h"

#include "clientcommon/meetingcore/ConfStates.h"
#include "ui/bridges/notifies/SwitchGroupRoomNotify.h"
#include "ui/bridges/notifies/SwitchMainRoomNotify.h"

// State 8.

SwitchGroupRoomStateAdaptor::~SwitchGroupRoomStateAdaptor() {
  TakeBack<SwitchGroupConfState>(CONF_STATE_SWITCH_GROUP, HeldNotify<SwitchGroupRoomNotify>());
  m_pAction = nullptr;
}

void SwitchGroupRoomStateAdaptor::setUICallback(const Id& delegate) {
  auto* state = HeldState<SwitchGroupConfState>(CONF_STATE_SWITCH_GROUP);
  if (!m_pNotify) m_pNotify = std::make_shared<SwitchGroupRoomNotify>();
  auto* notify = HeldNotify<SwitchGroupRoomNotify>();
  // Handed over without a cast, so the delegate's kind is not checked here.
  notify->delegate = delegate;
  if (state) state->SetUICallback(notify);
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
  TakeBack<SwitchMainConfState>(CONF_STATE_SWITCH_MAIN, HeldNotify<SwitchMainRoomNotify>());
  m_pAction = nullptr;
}

void SwitchMainRoomStateAdaptor::setUICallback(const Id& delegate) {
  auto* state = HeldState<SwitchMainConfState>(CONF_STATE_SWITCH_MAIN);
  // Made on the first call and reused afterwards, so a later call changes the delegate on the same
  // object.
  if (!m_pNotify) m_pNotify = std::make_shared<SwitchMainRoomNotify>();
  auto* notify = HeldNotify<SwitchMainRoomNotify>();
  notify->delegate = delegate;
  if (state) state->SetUICallback(notify);
}

void SwitchMainRoomStateAdaptor::Switch() {
  // m_pAction must point to the state 9 object here; the cast does not check.
  if (m_pAction) static_cast<SwitchMainConfState*>(m_pAction)->Switch();
}

void SwitchMainRoomStateAdaptor::CancelSwitch() {
  if (m_pAction) static_cast<SwitchMainConfState*>(m_pAction)->CancelSwitch();
}

void SwitchMainRoomStateAdaptor::SwitchSuccess() {
  if (m_pAction) static_cast<SwitchMainConfState*>(m_pAction)->SwitchSuccess();
}
