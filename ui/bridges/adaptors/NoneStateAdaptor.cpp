/*
 * Connects a UI delegate to the none state through one notify object, and forwards the login
 * request while m_pAction is set.
 */
#include "ui/bridges/adaptors/NoneStateAdaptor.h"

#include "clientcommon/meetingcore/ConfStates.h"
#include "ui/bridges/adaptors/NoneStateNotify.h"

NoneStateAdaptor::~NoneStateAdaptor() {
  TakeBack<NoneConfState>(CONF_STATE_NONE, HeldNotify<NoneStateNotify>());
  m_pAction = nullptr;
}

void NoneStateAdaptor::setUICallback(const Id& delegate) {
  auto* state = HeldState<NoneConfState>(CONF_STATE_NONE);
  if (!m_pNotify) m_pNotify = std::make_shared<NoneStateNotify>();
  auto* notify = HeldNotify<NoneStateNotify>();
  // A delegate of another kind casts to null, so the entry into the login view then reaches
  // nobody.
  notify->delegate = std::dynamic_pointer_cast<NoneStateDelegate>(delegate);
  if (state) state->SetUICallback(notify);
}

void NoneStateAdaptor::StartLoginServer() {
  if (m_pAction) static_cast<NoneConfState*>(m_pAction)->StartLoginServer();
}
