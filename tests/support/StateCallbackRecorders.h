/*
 * Lets a test read, as one list of strings, the order in which the core's states talk to their
 * user interface and to their actions. The classes here hold the CallRecord by reference and never
 * own it, so the record must outlive them all. Callbacks log their calls and, for room lists, keep
 * the last one. Actions also join the event path: once given a processor, Excute makes them its
 * callback, and they withdraw before they go.
 */
#pragma once
// Recording implementations of the user interface's side of the conference core: every
// state callback class and notify interface, and stand-in actions for the states whose
// real actions live elsewhere (start-up, meeting room, group and main switches). Each
// call goes into one shared CallRecord as "<Tag>.<Operation>(<arguments>)", in order;
// a state callback's message shows as (code,param).
//
// Threads: main thread only, like the objects they stand for.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/ConfActionFactory.h"
#include "clientcommon/meetingcore/ConfStateCallbacks.h"
#include "clientcommon/meetingcore/IConfEventCallback.h"
#include "clientcommon/meetingcore/CConfMainRequests.h"
#include "clientcommon/meetingcore/MsgMgr.h"
#include "clientcommon/meetingcore/SessionEventProcessor.h"

namespace testsupport {

// Holds two independent things: the ordered log, and a counter per tag from which actions take
// their instance numbers.
class CallRecord {
 public:
  void Add(std::string call) { m_calls.push_back(std::move(call)); }
  // A reference to the live log: it grows with later calls and is emptied by Clear, so copy it to
  // keep a snapshot.
  const std::vector<std::string>& Calls() const { return m_calls; }
  // Compares whole entries, arguments included. After "Login.OnActionResult(0)" was recorded,
  // counting "Login.OnActionResult" gives 0.
  size_t Count(const std::string& call) const;
  bool Has(const std::string& call) const { return Count(call) > 0; }
  // Index of the first such call, -1 when none.
  int IndexOf(const std::string& call) const;
  // Empties the log but not the instance counters. If two actions of a tag were made before, the
  // next one after Clear is still number 3.
  void Clear() { m_calls.clear(); }
  // All calls, one a line (for failure messages).
  std::string Text() const;
  // 1 for the first object of this tag recorded here, then 2, ...
  int NextInstance(const std::string& tag) { return ++m_instances[tag]; }

 private:
  std::vector<std::string> m_calls;
  // A tag seen for the first time starts from a value-initialized 0, so the increment in
  // NextInstance returns 1.
  std::map<std::string, int> m_instances;
};

// "(code,param)" of a state event.
std::string MsgArgs(const HandlerMsg* msg);

// Every entry begins with "None.", which separates this state's events from those of other
// callbacks sharing the record.
class RecordingNoneCallback final : public NoneConfStateCallBack {
 public:
  explicit RecordingNoneCallback(CallRecord& record) : m_record(record) {}
  void EnterIntoLoginView(HandlerMsg* msg) override { m_record.Add("None.EnterIntoLoginView" + MsgArgs(msg)); }
  void OnConfStateEvent1(HandlerMsg* msg) override { m_record.Add("None.OnConfStateEvent1" + MsgArgs(msg)); }

 private:
  CallRecord& m_record;
};

// Answers both update questions with false after logging them, so a test that needs the other
// answer needs another callback.
class RecordingLoginCallback final : public LoginConfStateCallback {
 public:
  explicit RecordingLoginCallback(CallRecord& record) : m_record(record) {}
  void OnActionResult(uint32_t result) override;
  void OnSessionClosed() override { m_record.Add("Login.OnSessionClosed()"); }
  void OnSessionCreateFailed() override { m_record.Add("Login.OnSessionCreateFailed()"); }
  void Reserved3() override { m_record.Add("Login.Reserved3()"); }
  void OnCancelLogin(HandlerMsg* msg) override { m_record.Add("Login.OnCancelLogin" + MsgArgs(msg)); }
  void OnConfStateEvent4(HandlerMsg* msg) override { m_record.Add("Login.OnConfStateEvent4" + MsgArgs(msg)); }
  void Reserved6() override { m_record.Add("Login.Reserved6()"); }
  bool OnNotNeedUpdate() override {
    m_record.Add("Login.OnNotNeedUpdate()");
    return false;
  }
  bool OnNeedUpdate(bool forced, const char* version, const std::vector<std::string>& addresses) override;

 private:
  CallRecord& m_record;
};

// Besides logging, keeps the rooms of the last LoadRoomList, since the log shows only their
// number. ResetRoomList is logged and leaves that copy as it was.
class RecordingSelectRoomCallback final : public SelectRoomConfStateCallback {
 public:
  explicit RecordingSelectRoomCallback(CallRecord& record) : m_record(record) {}
  void OnActionResult(uint32_t result) override;
  void OnSessionClosed() override { m_record.Add("SelectRoom.OnSessionClosed()"); }
  void LoadRoomList(const std::vector<RoomInfo>& rooms, bool isTopNode) override;
  void ResetRoomList() override { m_record.Add("SelectRoom.ResetRoomList()"); }
  void OnStartSelectRoom(HandlerMsg* msg) override { m_record.Add("SelectRoom.OnStartSelectRoom" + MsgArgs(msg)); }
  void OnSelectedRoom(HandlerMsg* msg) override { m_record.Add("SelectRoom.OnSelectedRoom" + MsgArgs(msg)); }
  void OnCancelSelectRoom(HandlerMsg* msg) override { m_record.Add("SelectRoom.OnCancelSelectRoom" + MsgArgs(msg)); }

  std::vector<RoomInfo> rooms;  // of the last list

 private:
  CallRecord& m_record;
};

// Logs under "FrontLogin", so its results stay distinct from the "Login" ones when both callbacks
// write to one record.
class RecordingLoginFrontServerCallback final : public LoginFrontServerConfStateCallback {
 public:
  explicit RecordingLoginFrontServerCallback(CallRecord& record) : m_record(record) {}
  void OnActionResult(uint32_t result) override;
  void OnSessionClosed() override { m_record.Add("FrontLogin.OnSessionClosed()"); }
  void OnSessionCreateFailed() override { m_record.Add("FrontLogin.OnSessionCreateFailed()"); }
  void OnLoadRoomList(const std::vector<RoomInfo>& rooms, bool isTopNode) override;
  void OnStartupRoom(HandlerMsg* msg) override { m_record.Add("FrontLogin.OnStartupRoom" + MsgArgs(msg)); }
  void OnCancelLogin(HandlerMsg* msg) override { m_record.Add("FrontLogin.OnCancelLogin" + MsgArgs(msg)); }
  bool OnNotNeedUpdate() override {
    m_record.Add("FrontLogin.OnNotNeedUpdate()");
    return false;
  }
  bool OnNeedUpdate(bool forced, const char* version, const std::vector<std::string>& addresses) override;
  void OnLoadRoomFailed(int32_t result) override;

  // Not touched by OnLoadRoomFailed: after a failure it still holds the list loaded before it.
  std::vector<RoomInfo> rooms;  // of the last list

 private:
  CallRecord& m_record;
};

// The seven start-up notify operations, for the start-up and switch callbacks.
template <class Base>
class RecordingStartupNotify : public Base {
 public:
  // The tag is given by the derived class or the test, since the same operations serve several
  // states and only the tag tells them apart in the log.
  RecordingStartupNotify(CallRecord& record, std::string tag) : m_record(record), m_tag(std::move(tag)) {}
  virtual ~RecordingStartupNotify() = default;
  void OnActionResult(uint32_t result) override { Add("OnActionResult(" + std::to_string(result) + ")"); }
  void OnUserCancel() override { Add("OnUserCancel()"); }
  void OnSessionClosed() override { Add("OnSessionClosed()"); }
  void OnSessionCreateFailed() override { Add("OnSessionCreateFailed()"); }
  void OnState(int32_t step) override { Add("OnState(" + std::to_string(step) + ")"); }
  void OnInitModuleFailed(uint32_t module, uint32_t result) override {
    Add("OnInitModuleFailed(" + std::to_string(module) + "," + std::to_string(result) + ")");
  }
  // The flag is logged as 1 or 0, so a request from the front server reads "InputRoomPassword(1)"
  // after the tag.
  void InputRoomPassword(bool fromFrontServer) override {
    Add(std::string("InputRoomPassword(") + (fromFrontServer ? "1" : "0") + ")");
  }

 protected:
  // Puts the tag and the dot in front: with tag "Startup", OnState(3) is recorded as
  // "Startup.OnState(3)".
  void Add(const std::string& call) { m_record.Add(m_tag + "." + call); }

 private:
  CallRecord& m_record;
  std::string m_tag;
};

// Adds the start-up state's own events to the shared notify operations, so both kinds appear in
// one sequence under "Startup".
class RecordingStartupCallback final : public RecordingStartupNotify<StartuptRoomConfStateCallback> {
 public:
  explicit RecordingStartupCallback(CallRecord& record) : RecordingStartupNotify(record, "Startup") {}
  void OnStartupMeetingRoom(HandlerMsg* msg) override { Add("OnStartupMeetingRoom" + MsgArgs(msg)); }
  void OnStartupWithRoomPassword(HandlerMsg* msg) override { Add("OnStartupWithRoomPassword" + MsgArgs(msg)); }
  void OnStartupWhenUpdateLater(HandlerMsg* msg) override { Add("OnStartupWhenUpdateLater" + MsgArgs(msg)); }
  void OnCancelStartup(HandlerMsg* msg) override { Add("OnCancelStartup" + MsgArgs(msg)); }
  void OnStartupSuccess(HandlerMsg* msg) override { Add("OnStartupSuccess" + MsgArgs(msg)); }
  void OnExitStartupMeetingRoom(HandlerMsg* msg) override { Add("OnExitStartupMeetingRoom" + MsgArgs(msg)); }
};

template <class Base>
class RecordingSwitchCallback final : public RecordingStartupNotify<Base> {
 public:
  RecordingSwitchCallback(CallRecord& record, std::string tag) : RecordingStartupNotify<Base>(record, tag) {}
  // The base class depends on a template parameter, so Add is found only through this->; a bare
  // call would not compile.
  void OnSwitch(HandlerMsg* msg) override { this->Add("OnSwitch" + MsgArgs(msg)); }
  void OnCancelSwitch(HandlerMsg* msg) override { this->Add("OnCancelSwitch" + MsgArgs(msg)); }
  void OnSwitchSuccess(HandlerMsg* msg) override { this->Add("OnSwitchSuccess" + MsgArgs(msg)); }
};
using RecordingSwitchGroupCallback = RecordingSwitchCallback<SwitchGroupConfStateCallback>;
using RecordingSwitchMainCallback = RecordingSwitchCallback<SwitchMainConfStateCallback>;

// Logs under "MainRoom", and the action result shows as a plain number while the events show their
// message.
class RecordingMainRoomCallback final : public MainRoomConfStateCallback {
 public:
  explicit RecordingMainRoomCallback(CallRecord& record) : m_record(record) {}
  void OnActionResult(uint32_t result) override;
  void OnStartMeetingRoom(HandlerMsg* msg) override { m_record.Add("MainRoom.OnStartMeetingRoom" + MsgArgs(msg)); }
  void OnConfStateEvent14(HandlerMsg* msg) override { m_record.Add("MainRoom.OnConfStateEvent14" + MsgArgs(msg)); }
  void OnConfStateEvent15(HandlerMsg* msg) override { m_record.Add("MainRoom.OnConfStateEvent15" + MsgArgs(msg)); }
  void OnExitMeetingRoom(HandlerMsg* msg) override { m_record.Add("MainRoom.OnExitMeetingRoom" + MsgArgs(msg)); }

 private:
  CallRecord& m_record;
};

// A stand-in action: records each operation as "<tag>#<instance>.<op>", binds itself
// to its processor in Excute and lets go in Done, Cancel and its destructor, as the
// real actions do. Live() counts the instances alive.
template <class Interface>
class RecordingAction : public IConfEventCallback, public Interface {
 public:
  using Notify = typename Interface::NotifyType;

  // The number is taken once, at construction, so an action keeps its name for life: the first
  // with tag "StartupAction" is "StartupAction#1", and the next "StartupAction#2".
  RecordingAction(CallRecord& record, const std::string& tag)
      : m_record(record), m_name(tag + "#" + std::to_string(record.NextInstance(tag))) {
    ++s_live;
  }
  ~RecordingAction() override {
    // Unbinding comes first so that the processor is not left with a pointer to a destroyed
    // action. The processor must still exist at this point, or have been replaced through
    // SetSessionEventProcessor.
    Unbind();
    Add("~");
    --s_live;
  }
  bool Cancel() override {
    // Logged before the unbinding and regardless of whether the action was bound, so a second
    // Cancel shows as a second entry.
    Add("Cancel");
    Unbind();
    return true;
  }
  bool Done() override {
    Add("Done");
    Unbind();
    return true;
  }
  bool Excute() override {
    Add("Excute");
    // Without a processor nothing is bound, yet the call is logged and still returns true.
    if (m_processor) m_processor->SetCallback(this);
    return true;
  }
  void SetNotify(Notify* notify) override {
    // Only stored and returned by GetNotify: the action itself never calls it, so a test plays the
    // action's reports by calling the notify.
    m_notify = notify;
    Add(notify ? "SetNotify" : "SetNotify(null)");
  }
  void SetSessionEventProcessor(SessionEventProcessor* processor) override {
    // Storing the processor does not bind to it; that waits for Excute. Both pointers are
    // borrowed, and null is accepted and logged as such.
    m_processor = processor;
    Add(processor ? "SetSessionEventProcessor" : "SetSessionEventProcessor(null)");
  }

  Notify* GetNotify() const { return m_notify; }
  SessionEventProcessor* GetProcessor() const { return m_processor; }
  // Counts per interface, not per tag or record: group and main switch actions share one count
  // because both implement ISwitchRoomAction.
  static int Live() { return s_live; }

 protected:
  void Add(const std::string& op) { m_record.Add(m_name + "." + op); }

 private:
  void Unbind() {
    // Lets go only while this action is still the callback. When a second action has already bound
    // itself to the same processor, the end of the first leaves that binding alone.
    if (m_processor && m_processor->GetCallback() == this) m_processor->SetCallback(nullptr);
  }

  CallRecord& m_record;
  std::string m_name;
  Notify* m_notify = nullptr;
  SessionEventProcessor* m_processor = nullptr;
  // Lives as long as the process and is not reset by CallRecord::Clear, so an action left over
  // from an earlier test still counts in the next.
  inline static int s_live = 0;
};

// Startup logs its mode and then goes through Excute, so one call leaves two entries:
// "StartupAction#1.Startup(2)" followed by "StartupAction#1.Excute".
class RecordingStartupAction final : public RecordingAction<IStartupRoomAction> {
 public:
  explicit RecordingStartupAction(CallRecord& record) : RecordingAction(record, "StartupAction") {}
  bool Startup(uint32_t mode) override {
    Add("Startup(" + std::to_string(mode) + ")");
    return Excute();
  }
};

// Its requests go to the container's writer, as the real action's do.
class RecordingMeetingRoomAction final : public RecordingAction<IMeetingRoomAction>, public CConfMainRequests {
 public:
  explicit RecordingMeetingRoomAction(CallRecord& record) : RecordingAction(record, "MeetingRoomAction") {}
  // The action is its own request interface, so the pointer is valid only while the action lives
  // and must not be deleted by the caller.
  IConfMainAction* GetConfMainAction() override { return this; }
};

// Takes its tag from outside, and numbering follows the tag: the first group switch and the first
// main switch are both "#1" under their own names.
class RecordingSwitchAction final : public RecordingAction<ISwitchRoomAction> {
 public:
  RecordingSwitchAction(CallRecord& record, const std::string& tag) : RecordingAction(record, tag) {}
};

// This library's actions for states 2 to 4, and recording stand-ins for 5, 6, 8, 9.
ConfActionFactory RecordingActionFactory(CallRecord& record);

}  // namespace testsupport
