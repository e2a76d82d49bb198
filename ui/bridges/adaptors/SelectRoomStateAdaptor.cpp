/*
 * Gives the room-selection state a notify that leads to the UI delegate and forwards the selection
 * steps, dropping them while m_pAction is null.
 */
#include "ui/bridges/adaptors/SelectRoomStateAdaptor.h"

#include "clientcommon/meetingcore/ConfStates.h"
#include "ui/bridges/adaptors/CSelectRoomNotify.h"

SelectRoomStateAdaptor::~SelectRoomStateAdaptor() {
  // m_pNotify lives in the base, so the notify still exists while it is taken back here.
  TakeBack<SelectRoomConfState>(CONF_STATE_SELECT_ROOM, HeldNotify<CSelectRoomNotify>());
  m_pAction = nullptr;
}

void SelectRoomStateAdaptor::setUICallback(const Id& delegate) {
  auto* state = HeldState<SelectRoomConfState>(CONF_STATE_SELECT_ROOM);
  // A second call reuses the notify and changes just its delegate.
  if (!m_pNotify) m_pNotify = std::make_shared<CSelectRoomNotify>();
  auto* notify = HeldNotify<CSelectRoomNotify>();
  notify->delegate = std::dynamic_pointer_cast<SelectRoomStateDelegate>(delegate);
  if (state) state->SetUICallback(notify);
}

void SelectRoomStateAdaptor::StartSelectRoom() {
  if (m_pAction) static_cast<SelectRoomConfState*>(m_pAction)->StartSelectRoom();
}

void SelectRoomStateAdaptor::SelectedRoom() {
  if (m_pAction) static_cast<SelectRoomConfState*>(m_pAction)->SelectedRoom();
}

void SelectRoomStateAdaptor::CancelSelectRoom() {
  if (m_pAction) static_cast<SelectRoomConfState*>(m_pAction)->CancelSelectRoom();
}
