#pragma once
// The user interface's callback of each conference state: the state calls the
// operations below for the codes of message 1125 it accepts (each gets the message).
// The user interface derives from these; all but EnterIntoLoginView are empty there.
//
// Threads: main thread only. Not owned by the core.
#include "clientcommon/meetingcore/ConfActions.h"
#include "clientcommon/meetingcore/IConfMainNotify.h"

class NoneConfStateCallBack {
 public:
  virtual void EnterIntoLoginView(HandlerMsg* /*msg*/) {}
  virtual void OnConfStateEvent1(HandlerMsg* /*msg*/) {}

 protected:
  ~NoneConfStateCallBack() = default;
};

class LoginConfStateCallback : public ILoginActionNotify {
 protected:
  ~LoginConfStateCallback() = default;
};

class SelectRoomConfStateCallback : public ISelectRoomNotify {
 protected:
  ~SelectRoomConfStateCallback() = default;
};

class LoginFrontServerConfStateCallback : public ILoginFrontServerActionNotify {};

class StartuptRoomConfStateCallback : public IStartupRoomNotify {
 public:
  virtual void OnStartupMeetingRoom(HandlerMsg* /*msg*/) {}
  virtual void OnStartupWithRoomPassword(HandlerMsg* /*msg*/) {}
  virtual void OnStartupWhenUpdateLater(HandlerMsg* /*msg*/) {}
  virtual void OnCancelStartup(HandlerMsg* /*msg*/) {}
  virtual void OnStartupSuccess(HandlerMsg* /*msg*/) {}
  virtual void OnExitStartupMeetingRoom(HandlerMsg* /*msg*/) {}

 protected:
  ~StartuptRoomConfStateCallback() = default;
};

// What the group and the main switch callbacks share.
class SwitchRoomConfStateCallback : public IStartupRoomNotify {
 public:
  virtual void OnSwitch(HandlerMsg* /*msg*/) {}
  virtual void OnCancelSwitch(HandlerMsg* /*msg*/) {}
  virtual void OnSwitchSuccess(HandlerMsg* /*msg*/) {}

 protected:
  ~SwitchRoomConfStateCallback() = default;
};

class SwitchGroupConfStateCallback : public SwitchRoomConfStateCallback {
 protected:
  ~SwitchGroupConfStateCallback() = default;
};

class SwitchMainConfStateCallback : public SwitchRoomConfStateCallback {
 protected:
  ~SwitchMainConfStateCallback() = default;
};
