/*
 * Forwards the steps of joining a room to the start-up state and routes that state's reports to
 * the UI delegate. Each step fetches the state through State() and is dropped when there is none.
 * setUICallback makes the notify once and points it at the newest delegate.
 */
#include "ui/bridges/adaptors/StartUpRoomStateAdaptor.h"

#include "clientcommon/meetingcore/ConfStates.h"
#include "ui/bridges/notifies/CStartupRoomNotify.h"

StartUpRoomStateAdaptor::~StartUpRoomStateAdaptor() {
  TakeBack<StartupRoomConfState>(CONF_STATE_STARTUP_ROOM, HeldNotify<CStartupRoomNotify>());
  m_pAction = nullptr;
}

void StartUpRoomStateAdaptor::setUICallback(const Id& delegate) {
  auto* state = HeldState<StartupRoomConfState>(CONF_STATE_STARTUP_ROOM);
  if (!m_pNotify) m_pNotify = std::make_shared<CStartupRoomNotify>();
  auto* notify = HeldNotify<CStartupRoomNotify>();
  notify->delegate = std::dynamic_pointer_cast<StartupRoomStateDelegate>(delegate);
  // Comes last, so the state gets a notify whose delegate is already set; without a state the
  // notify is merely kept.
  if (state) state->SetUICallback(notify);
}

// The cast is unchecked: m_pAction must be null or point to a StartupRoomConfState. Null stays
// null, which is what the callers test.
StartupRoomConfState* StartUpRoomStateAdaptor::State() const { return static_cast<StartupRoomConfState*>(m_pAction); }

void StartUpRoomStateAdaptor::VeriyfyUser() {
  if (auto* state = State()) state->VeriyfyUser();
}

void StartUpRoomStateAdaptor::StartupMeetingRoom() {
  if (auto* state = State()) state->StartupMeetingRoom();
}

void StartUpRoomStateAdaptor::StartupMeetingRoomWhenUserSelectedRoom() {
  if (auto* state = State()) state->StartupMeetingRoomWhenUserSelectedRoom();
}

void StartUpRoomStateAdaptor::StartupMeetingRoomWhenUpdateLater() {
  if (auto* state = State()) state->StartupMeetingRoomWhenUpdateLater();
}

void StartUpRoomStateAdaptor::StartupMeetingRoomWhenInputRoomPassWord(bool userSelectedRoom) {
  if (auto* state = State()) state->StartupMeetingRoomWhenInputRoomPassWord(userSelectedRoom);
}

void StartUpRoomStateAdaptor::CancelStartup() {
  if (auto* state = State()) state->CancelStartup();
}

void StartUpRoomStateAdaptor::ExitStartupMeetingRoom() {
  if (auto* state = State()) state->ExitStartupMeetingRoom();
}

void StartUpRoomStateAdaptor::StartupSuccess() {
  if (auto* state = State()) state->StartupSuccess();
}
