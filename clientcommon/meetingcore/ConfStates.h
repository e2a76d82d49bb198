#pragma once
// The conference states. Each owns the action doing its stage's work (made through the
// controller's action factory) and holds the user interface's callback for the stage.
// The user interface's adaptors call the operations below; each makes its state
// current where it says so, drives the action and posts a code of message 1125. The
// state current at delivery turns the code into a call on its action or callback
// (HandleMsg). An operation that needs the action does nothing without one.
//
// Threads: main thread only.
#include <cstdint>
#include <memory>

#include "clientcommon/meetingcore/ConfActionFactory.h"
#include "clientcommon/meetingcore/ConfStateCallbacks.h"
#include "clientcommon/meetingcore/ConfStateController.h"
#include "clientcommon/meetingcore/MsgMgr.h"

// The codes of message 1125.
enum ConfStateEventCode : uint64_t {
  CSE_ENTER_LOGIN_VIEW = 0,
  CSE_EVENT1 = 1,
  CSE_LOGIN_SERVER = 2,
  CSE_QUERY_ROOM_LIST = 3,
  CSE_EVENT4 = 4,
  CSE_START_SELECT_ROOM = 5,
  CSE_CANCEL = 6,
  CSE_SELECTED_ROOM = 8,
  CSE_STARTUP = 9,
  CSE_STARTUP_WITH_PASSWORD = 10,
  CSE_STARTUP_UPDATE_LATER = 11,
  CSE_STARTUP_SUCCESS = 12,
  CSE_START_MEETING_ROOM = 13,
  CSE_EVENT14 = 14,
  CSE_EVENT15 = 15,
  CSE_SWITCH_GROUP = 16,
  CSE_SWITCH_GROUP_SUCCESS = 17,
  CSE_GROUP_START = 18,
  CSE_GROUP_EVENT19 = 19,
  CSE_SWITCH_MAIN = 20,
  CSE_EVENT21 = 21,
  CSE_EXIT = 22,
};

class ConfState : public MsgHandler {
 public:
  ~ConfState() override = default;
  virtual ConfStateType GetStateType() const = 0;

 protected:
  explicit ConfState(ConfStateController* owner) : m_owner(owner) {}
  void MakeCurrent() { m_owner->SetCurState(GetStateType()); }
  void Post(uint64_t code, uint64_t param = 0) { m_owner->PostStateEvent(code, param); }
  // The container's processor of a state type's session events, made on first use.
  static SessionEventProcessor* ProcessorOf(ConfStateType type);
  // True for message 1125.
  static bool IsStateEvent(const HandlerMsg* msg);

  ConfStateController* m_owner;
};

// A state that owns an action of type Action reporting to a callback of type Callback.
template <class Action, class Callback>
class ActionConfState : public ConfState {
 public:
  // Stores the callback in the state and in the action.
  void SetUICallback(Callback* callback) {
    m_callback = callback;
    if (m_action) m_action->SetNotify(callback);
  }
  Action* GetAction() const { return m_action.get(); }
  Callback* GetUICallback() const { return m_callback; }

 protected:
  static constexpr ConfStateType kNoProcessor = -1;

  // processorType: whose session-event processor the action gets (kNoProcessor: none).
  ActionConfState(ConfStateController* owner, std::unique_ptr<Action> action, ConfStateType processorType)
      : ConfState(owner), m_action(std::move(action)) {
    if (m_action && processorType != kNoProcessor) m_action->SetSessionEventProcessor(ProcessorOf(processorType));
  }

  std::unique_ptr<Action> m_action;
  Callback* m_callback = nullptr;  // not owned
};

class NoneConfState final : public ConfState {
 public:
  explicit NoneConfState(ConfStateController* owner) : ConfState(owner) {}
  ConfStateType GetStateType() const override { return CONF_STATE_NONE; }
  bool HandleMsg(HandlerMsg* msg) override;

  void SetUICallback(NoneConfStateCallBack* callback) { m_callback = callback; }
  NoneConfStateCallBack* GetUICallback() const { return m_callback; }
  void StartLoginServer();

 private:
  NoneConfStateCallBack* m_callback = nullptr;  // not owned
};

class LoginConfState final : public ActionConfState<ILoginServerAction, LoginConfStateCallback> {
 public:
  explicit LoginConfState(ConfStateController* owner);
  ConfStateType GetStateType() const override { return CONF_STATE_LOGIN; }
  bool HandleMsg(HandlerMsg* msg) override;

  void LoginServer();
  void CancelLogin();
};

class SelectRoomConfState final : public ActionConfState<ISelectRoomAction, SelectRoomConfStateCallback> {
 public:
  explicit SelectRoomConfState(ConfStateController* owner);
  ConfStateType GetStateType() const override { return CONF_STATE_SELECT_ROOM; }
  bool HandleMsg(HandlerMsg* msg) override;

  // Needs no action.
  void StartSelectRoom();
  void SelectedRoom();
  void CancelSelectRoom();
};

class LoginFrontServerConfState final
    : public ActionConfState<ILoginFrontServerAction, LoginFrontServerConfStateCallback> {
 public:
  explicit LoginFrontServerConfState(ConfStateController* owner);
  ConfStateType GetStateType() const override { return CONF_STATE_LOGIN_FRONT_SERVER; }
  bool HandleMsg(HandlerMsg* msg) override;

  void LoginServer();
  void QueryRoomList();
  void CancelLogin();
  void StartupRoom();
};

class StartupRoomConfState final : public ActionConfState<IStartupRoomAction, StartuptRoomConfStateCallback> {
 public:
  explicit StartupRoomConfState(ConfStateController* owner);
  ConfStateType GetStateType() const override { return CONF_STATE_STARTUP_ROOM; }
  bool HandleMsg(HandlerMsg* msg) override;

  void VeriyfyUser();
  void StartupMeetingRoom();
  void StartupMeetingRoomWhenUserSelectedRoom();
  void StartupMeetingRoomWhenUpdateLater();
  void StartupMeetingRoomWhenInputRoomPassWord(bool userSelectedRoom);
  void CancelStartup();
  void ExitStartupMeetingRoom();
  void StartupSuccess();

 private:
  void Start(uint64_t code, uint64_t mode);
};

// The meeting room. Its action exists only between StartMeetingRoom and
// ExitMeetingRoom; the state deletes it there, and a new start first ends the old one.
class MainRoomConfState final : public ConfState {
 public:
  explicit MainRoomConfState(ConfStateController* owner) : ConfState(owner) {}
  ~MainRoomConfState() override;
  ConfStateType GetStateType() const override { return CONF_STATE_MAIN_ROOM; }
  bool HandleMsg(HandlerMsg* msg) override;

  // Stored whether or not an action runs; a running action reports to it from now on,
  // so a notify taken back (null) is never called again.
  void SetUICallback(IConfMainNotify* callback);
  IConfMainNotify* GetUICallback() const { return m_callback; }
  IConfMainAction* GetConfMainAction() const;
  void StartMeetingRoom();
  void ExitMeetingRoom();

 private:
  std::unique_ptr<IMeetingRoomAction> m_action;
  IConfMainNotify* m_callback = nullptr;  // not owned
};

// The group room: no action, and nothing sets its callback in this client.
class GroupRoomConfState final : public ConfState {
 public:
  explicit GroupRoomConfState(ConfStateController* owner) : ConfState(owner) {}
  ConfStateType GetStateType() const override { return CONF_STATE_GROUP_ROOM; }
  bool HandleMsg(HandlerMsg* msg) override;

 private:
  IConfMainNotify* m_callback = nullptr;  // not owned
};

// The moves into a group room (state 8) and back to the main room (state 9): the same
// three operations, with the codes of each direction.
class SwitchConfState : public ActionConfState<ISwitchRoomAction, SwitchRoomConfStateCallback> {
 public:
  bool HandleMsg(HandlerMsg* msg) override;

  void Switch();
  void CancelSwitch();
  void SwitchSuccess();

 protected:
  struct Codes {
    uint64_t start, cancel, success;
  };
  SwitchConfState(ConfStateController* owner, std::unique_ptr<ISwitchRoomAction> action, ConfStateType processorType,
                  Codes codes)
      : ActionConfState(owner, std::move(action), processorType), m_codes(codes) {}

 private:
  Codes m_codes;
};

class SwitchGroupConfState final : public SwitchConfState {
 public:
  explicit SwitchGroupConfState(ConfStateController* owner);
  ConfStateType GetStateType() const override { return CONF_STATE_SWITCH_GROUP; }
  void SetUICallback(SwitchGroupConfStateCallback* callback) { SwitchConfState::SetUICallback(callback); }
};

class SwitchMainConfState final : public SwitchConfState {
 public:
  explicit SwitchMainConfState(ConfStateController* owner);
  ConfStateType GetStateType() const override { return CONF_STATE_SWITCH_MAIN; }
  void SetUICallback(SwitchMainConfStateCallback* callback) { SwitchConfState::SetUICallback(callback); }
};
