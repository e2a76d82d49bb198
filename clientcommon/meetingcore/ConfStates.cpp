/*
 * Turns the user interface's conference operations into action calls and posted codes, and turns
 * delivered codes back into callbacks. Login, room selection and room startup begin their action
 * only when HandleMsg receives the code, while the main room and the two switches start theirs
 * inside the operation itself. Cancel and Done reach the action at once, ahead of the code that
 * reports them. Operations that do not make their state current rely on it being current already,
 * or another state receives their code.
 */
#include "clientcommon/meetingcore/ConfStates.h"

#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/SessionEventProcessorMap.h"

// Null when the container, its map or the entry for the type is missing, so StartMeetingRoom may
// hand its action a null processor.
SessionEventProcessor* ConfState::ProcessorOf(ConfStateType type) {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  SessionEventProcessorMap* map = container ? container->GetSessionEventProcessorMap() : nullptr;
  return map ? map->GetSessionEventProcessor(type) : nullptr;
}

// Accepts a null message; the handlers test this first and only then read msg->code.
bool ConfState::IsStateEvent(const HandlerMsg* msg) { return msg && msg->msgId == BUS_MSG_STATE_EVENT; }

// State 0.

void NoneConfState::StartLoginServer() {
  MakeCurrent();
  Post(CSE_ENTER_LOGIN_VIEW);
}

bool NoneConfState::HandleMsg(HandlerMsg* msg) {
  if (!IsStateEvent(msg) || !m_callback) return false;
  // With a callback set, state 0 answers true even for codes it does not know; the other states
  // answer false for those.
  if (msg->code == CSE_ENTER_LOGIN_VIEW)
    m_callback->EnterIntoLoginView(msg);
  else if (msg->code == CSE_EVENT1)
    m_callback->OnConfStateEvent1(msg);
  return true;
}

// State 2.

LoginConfState::LoginConfState(ConfStateController* owner)
    : ActionConfState(owner, ConfActionFactory::Make(owner->Actions().login), CONF_STATE_LOGIN) {}

void LoginConfState::LoginServer() {
  if (!m_action) return;
  MakeCurrent();
  // The login itself starts in HandleMsg. If another state becomes current before delivery, Excute
  // is not called for this code.
  Post(CSE_LOGIN_SERVER);
}

void LoginConfState::CancelLogin() {
  if (!m_action) return;
  // Made current again so that the exit code comes back here and reaches OnCancelLogin, even if
  // another state had taken over.
  MakeCurrent();
  m_action->Cancel();
  Post(CSE_EXIT);
}

bool LoginConfState::HandleMsg(HandlerMsg* msg) {
  // Only the action is required; a login runs without a user interface callback, which is tested
  // separately below.
  if (!IsStateEvent(msg) || !m_action) return false;
  switch (msg->code) {
    case CSE_LOGIN_SERVER:
      m_action->Excute();
      return true;
    case CSE_EVENT4:
      if (m_callback) m_callback->OnConfStateEvent4(msg);
      return true;
    case CSE_EXIT:
      if (m_callback) m_callback->OnCancelLogin(msg);
      return true;
    default:
      return false;
  }
}

// State 3.

SelectRoomConfState::SelectRoomConfState(ConfStateController* owner)
    : ActionConfState(owner, ConfActionFactory::Make(owner->Actions().selectRoom), CONF_STATE_SELECT_ROOM) {}

// Works without an action too: the callback is still told to start the selection.
void SelectRoomConfState::StartSelectRoom() {
  MakeCurrent();
  Post(CSE_START_SELECT_ROOM);
}

void SelectRoomConfState::SelectedRoom() {
  if (!m_action) return;
  // The action is finished here, before the user interface hears of the selection through the
  // posted code.
  m_action->Done();
  Post(CSE_SELECTED_ROOM);
}

void SelectRoomConfState::CancelSelectRoom() {
  if (!m_action) return;
  m_action->Cancel();
  Post(CSE_CANCEL);
}

bool SelectRoomConfState::HandleMsg(HandlerMsg* msg) {
  if (!IsStateEvent(msg) || !m_callback) return false;
  switch (msg->code) {
    case CSE_START_SELECT_ROOM:
      // Started before the callback, so OnStartSelectRoom finds the action already running.
      // Without a callback the check above returns first and the action is not started.
      if (m_action) m_action->Excute();
      m_callback->OnStartSelectRoom(msg);
      return true;
    case CSE_SELECTED_ROOM:
      m_callback->OnSelectedRoom(msg);
      return true;
    case CSE_CANCEL:
      m_callback->OnCancelSelectRoom(msg);
      return true;
    default:
      return false;
  }
}

// State 4.

LoginFrontServerConfState::LoginFrontServerConfState(ConfStateController* owner)
    : ActionConfState(owner, ConfActionFactory::Make(owner->Actions().frontLogin), CONF_STATE_LOGIN_FRONT_SERVER) {}

void LoginFrontServerConfState::LoginServer() {
  if (!m_action) return;
  MakeCurrent();
  Post(CSE_LOGIN_SERVER);
}

// Shares the action with LoginServer but posts its own code, so delivery calls QueryRoomList on it
// instead of Excute.
void LoginFrontServerConfState::QueryRoomList() {
  if (!m_action) return;
  MakeCurrent();
  Post(CSE_QUERY_ROOM_LIST);
}

void LoginFrontServerConfState::CancelLogin() {
  if (!m_action) return;
  m_action->Cancel();
  Post(CSE_EXIT);
}

// Ends the front server login and reports it; state 5 is not entered here. That takes one of the
// StartupRoomConfState operations.
void LoginFrontServerConfState::StartupRoom() {
  if (!m_action) return;
  m_action->Done();
  Post(CSE_SELECTED_ROOM);
}

bool LoginFrontServerConfState::HandleMsg(HandlerMsg* msg) {
  if (!IsStateEvent(msg) || !m_action) return false;
  switch (msg->code) {
    case CSE_LOGIN_SERVER:
      m_action->Excute();
      return true;
    case CSE_QUERY_ROOM_LIST:
      m_action->QueryRoomList();
      return true;
    case CSE_SELECTED_ROOM:
      if (m_callback) m_callback->OnStartupRoom(msg);
      return true;
    case CSE_EXIT:
      if (m_callback) m_callback->OnCancelLogin(msg);
      return true;
    default:
      return false;
  }
}

// State 5.

StartupRoomConfState::StartupRoomConfState(ConfStateController* owner)
    : ActionConfState(owner, ConfActionFactory::Make(owner->Actions().startupRoom), CONF_STATE_STARTUP_ROOM) {}

// The mode travels as the message parameter and is read back in HandleMsg. StartupMeetingRoom, for
// example, posts CSE_STARTUP with 14, which on delivery calls OnStartupMeetingRoom and then
// Startup(14).
void StartupRoomConfState::Start(uint64_t code, uint64_t mode) {
  if (!m_action) return;
  MakeCurrent();
  Post(code, mode);
}

void StartupRoomConfState::VeriyfyUser() { Start(CSE_STARTUP, 2); }

void StartupRoomConfState::StartupMeetingRoom() { Start(CSE_STARTUP, 14); }

void StartupRoomConfState::StartupMeetingRoomWhenUserSelectedRoom() { Start(CSE_STARTUP, 12); }

void StartupRoomConfState::StartupMeetingRoomWhenUpdateLater() { Start(CSE_STARTUP_UPDATE_LATER, 14); }

void StartupRoomConfState::StartupMeetingRoomWhenInputRoomPassWord(bool userSelectedRoom) {
  // The code selects the password callback and the flag selects the mode: 12, as in
  // StartupMeetingRoomWhenUserSelectedRoom, or 8 otherwise.
  Start(CSE_STARTUP_WITH_PASSWORD, userSelectedRoom ? 12 : 8);
}

void StartupRoomConfState::CancelStartup() {
  if (!m_action) return;
  m_action->Cancel();
  Post(CSE_CANCEL);
}

void StartupRoomConfState::ExitStartupMeetingRoom() {
  if (!m_action) return;
  m_action->Cancel();
  m_owner->SetCurState(CONF_STATE_NONE);
  Post(CSE_EXIT);
}

// Finishes the startup action only; state 6 becomes current through
// MainRoomConfState::StartMeetingRoom.
void StartupRoomConfState::StartupSuccess() {
  if (!m_action) return;
  m_action->Done();
  Post(CSE_STARTUP_SUCCESS);
}

bool StartupRoomConfState::HandleMsg(HandlerMsg* msg) {
  if (!IsStateEvent(msg) || !m_callback) return false;
  // The three startup codes break out of the switch to reach the Startup call below it; a new
  // startup code must do the same, because a return would skip the action.
  switch (msg->code) {
    case CSE_CANCEL:
      m_callback->OnCancelStartup(msg);
      return true;
    case CSE_STARTUP:
      m_callback->OnStartupMeetingRoom(msg);
      break;
    case CSE_STARTUP_WITH_PASSWORD:
      m_callback->OnStartupWithRoomPassword(msg);
      break;
    case CSE_STARTUP_UPDATE_LATER:
      m_callback->OnStartupWhenUpdateLater(msg);
      break;
    case CSE_STARTUP_SUCCESS:
      m_callback->OnStartupSuccess(msg);
      return true;
    case CSE_EXIT:
      m_callback->OnExitStartupMeetingRoom(msg);
      return false;
    default:
      return false;
  }
  // Runs after the callback, so the user interface is told before the work begins. The parameter
  // is cut to 32 bits, which holds the modes posted above (2, 8, 12 and 14).
  if (m_action) m_action->Startup(uint32_t(msg->param));
  return true;
}

// State 6.

MainRoomConfState::~MainRoomConfState() {
  // Normally gone through ExitMeetingRoom; one still running is ended, not left bound.
  if (m_action) m_action->Done();
}

void MainRoomConfState::SetUICallback(IConfMainNotify* callback) {
  // Kept as well as passed on: an action made by a later StartMeetingRoom gets the callback from
  // here.
  m_callback = callback;
  if (m_action) m_action->SetNotify(callback);
}

// Null before StartMeetingRoom and after ExitMeetingRoom. Each start replaces the action, so fetch
// the pointer again instead of keeping it across meetings.
IConfMainAction* MainRoomConfState::GetConfMainAction() const {
  return m_action ? m_action->GetConfMainAction() : nullptr;
}

void MainRoomConfState::StartMeetingRoom() {
  MakeCurrent();
  // An action still running is ended and deleted first, so only one is ever bound.
  if (m_action) {
    m_action->Done();
    m_action.reset();
  }
  // Made anew for each meeting, unlike the states that receive their action in the constructor. If
  // this fails, state 6 is already current but no code is posted.
  m_action = ConfActionFactory::Make(m_owner->Actions().meetingRoom);
  if (!m_action) return;
  // Callback and processor are set before Excute, so whatever the action raises while starting
  // already has its receivers.
  m_action->SetNotify(m_callback);
  m_action->SetSessionEventProcessor(ProcessorOf(CONF_STATE_MAIN_ROOM));
  m_action->Excute();
  Post(CSE_START_MEETING_ROOM);
}

void MainRoomConfState::ExitMeetingRoom() {
  // A second call does nothing, as the first one has deleted the action.
  if (!m_action) return;
  m_action->Cancel();
  m_action.reset();
  Post(CSE_EXIT);
}

bool MainRoomConfState::HandleMsg(HandlerMsg* msg) {
  if (!IsStateEvent(msg) || !m_action || !m_callback) return false;
  switch (msg->code) {
    case CSE_START_MEETING_ROOM:
      m_callback->OnStartMeetingRoom(msg);
      return true;
    case CSE_EVENT14:
      m_callback->OnConfStateEvent14(msg);
      return true;
    case CSE_EVENT15:
      m_callback->OnConfStateEvent15(msg);
      return true;
    case CSE_EXIT:
      m_callback->OnExitMeetingRoom(msg);
      return true;
    default:
      return false;
  }
}

// State 7.

bool GroupRoomConfState::HandleMsg(HandlerMsg* msg) {
  if (!IsStateEvent(msg) || !m_callback) return false;
  // Group room events use the callback methods of the main room under other codes:
  // CSE_GROUP_EVENT19 arrives as OnConfStateEvent14 and CSE_EXIT as OnConfStateEvent15.
  switch (msg->code) {
    case CSE_GROUP_START:
      m_callback->OnStartMeetingRoom(msg);
      return true;
    case CSE_GROUP_EVENT19:
      m_callback->OnConfStateEvent14(msg);
      return true;
    case CSE_EXIT:
      m_callback->OnConfStateEvent15(msg);
      return true;
    default:
      return false;
  }
}

// States 8 and 9.

void SwitchConfState::Switch() {
  if (!m_action) return;
  MakeCurrent();
  // The switch begins right here, not on delivery; OnSwitch only reports afterwards that it has
  // started.
  m_action->Excute();
  Post(m_codes.start);
}

void SwitchConfState::CancelSwitch() {
  if (!m_action) return;
  m_action->Cancel();
  Post(m_codes.cancel);
}

// Finishes the action and posts the success code of this direction; the new room's state is not
// made current here.
void SwitchConfState::SwitchSuccess() {
  if (!m_action) return;
  m_action->Done();
  Post(m_codes.success);
}

bool SwitchConfState::HandleMsg(HandlerMsg* msg) {
  if (!IsStateEvent(msg) || !m_callback) return false;
  // The codes are members set by the derived class, so they cannot be case labels. The same number
  // means different things by direction: 17 calls OnSwitchSuccess in the group switch but
  // OnCancelSwitch in the main switch.
  if (msg->code == m_codes.start)
    m_callback->OnSwitch(msg);
  else if (msg->code == m_codes.cancel)
    m_callback->OnCancelSwitch(msg);
  else if (msg->code == m_codes.success)
    m_callback->OnSwitchSuccess(msg);
  else
    return false;
  return true;
}

// The group switch cancels with 12 and succeeds with 17; the main switch the other way.
SwitchGroupConfState::SwitchGroupConfState(ConfStateController* owner)
    : SwitchConfState(owner, ConfActionFactory::Make(owner->Actions().switchGroupRoom), CONF_STATE_SWITCH_GROUP,
                      {CSE_SWITCH_GROUP, CSE_STARTUP_SUCCESS, CSE_SWITCH_GROUP_SUCCESS}) {}

// The code triple is ordered start, cancel, success. This state passes kNoProcessor where the
// group switch passes its own state type.
SwitchMainConfState::SwitchMainConfState(ConfStateController* owner)
    : SwitchConfState(owner, ConfActionFactory::Make(owner->Actions().switchMainRoom), kNoProcessor,
                      {CSE_SWITCH_MAIN, CSE_SWITCH_GROUP_SUCCESS, CSE_STARTUP_SUCCESS}) {}
