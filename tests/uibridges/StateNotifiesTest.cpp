// The start-up, switching, entrance and update notifies and their adaptors, on the real
// state controller of a container that is never started: every callback of each notify
// interface with the message it sends, the delegate held weakly and re-targeted, and a
// released adaptor's notify taken back from its state or core object (so driving every
// callback afterwards reaches nothing freed; run under AddressSanitizer) while a newer
// adaptor's stays.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfStates.h"
#include "clientcommon/meetingcore/MsgMgr.h"
#include "platform/main_loop.h"
#include "tests/support/StateCallbackRecorders.h"
#include "ui/bridges/adaptors/ClientUpdateAdaptor.h"
#include "ui/bridges/adaptors/CLoginServerExNotify.h"
#include "ui/bridges/adaptors/CLoginServerNotify.h"
#include "ui/bridges/adaptors/EntranceConfigAdaptor.h"
#include "ui/bridges/adaptors/LoginExStateAdaptor.h"
#include "ui/bridges/adaptors/LoginManagerAdaptor.h"
#include "ui/bridges/adaptors/LoginStateAdaptor.h"
#include "ui/bridges/adaptors/NoneStateAdaptor.h"
#include "ui/bridges/adaptors/NoneStateNotify.h"
#include "ui/bridges/adaptors/StartUpRoomStateAdaptor.h"
#include "ui/bridges/adaptors/SwitchRoomStateAdaptors.h"
#include "ui/bridges/notifies/CStartupRoomNotify.h"
#include "ui/bridges/notifies/ClientUpdateNotify.h"
#include "ui/bridges/notifies/EntranceConfigNotify.h"
#include "ui/bridges/notifies/SwitchGroupRoomNotify.h"
#include "ui/bridges/notifies/SwitchMainRoomNotify.h"
#include "ui/bridges/objects/ConfigObjects.h"

namespace statenotifies {

// Hears every message of the protocols of these notifies; BOOLs answer YES.
class Listener final : public NSObject,
                       public StartupRoomStateDelegate,
                       public SwitchRoomDelegate,
                       public EntranceConfigDelegate,
                       public NoneStateDelegate,
                       public LoginExStateDelegate,
                       public LoginStateDelegate {
 public:
  // Holds the calls in the order they came. The entrance and update test lets an UpdateListener
  // write into the same list, so the order holds across both.
  std::vector<std::string> calls;

  void OnSessionClosed() override { calls.push_back("OnSessionClosed"); }
  void OnSessionCreateFailed() override { calls.push_back("OnSessionCreateFailed"); }
  void OnState(NSInteger step) override { calls.push_back("OnState:" + std::to_string(step)); }
  // The comma records the call and then answers YES.
  bool InputRoomPassword() override { return calls.push_back("InputRoomPassword"), true; }
  void OnActionResult(NSInteger result) override { calls.push_back("OnActionResult:" + std::to_string(result)); }
  void OnUserCancel() override { calls.push_back("OnUserCancel"); }
  void OnEntranceConfigRep(const std::shared_ptr<NSMutableString>& platform,
                           const std::shared_ptr<NSMutableString>& version,
                           const std::shared_ptr<NSMutableString>& address) override {
    // The three strings are dereferenced without a check, so the notify has to turn a null into an
    // empty string before it calls.
    calls.push_back("OnEntranceConfigRep:" + platform->utf8() + ",version:" + version->utf8() +
                    ",downloadUrl:" + address->utf8());
  }
  void OnEntranceConfigFailed(NSInteger code) override { calls.push_back("OnEntranceConfigFailed:" + std::to_string(code)); }
  bool OnNotNeedUpdate() override { return calls.push_back("OnNotNeedUpdate"), true; }
  bool OnNeedUpdate(bool force, const std::shared_ptr<NSMutableString>& version,
                    const std::shared_ptr<NSMutableArray>& urls) override {
    // As above, version and list must not be nil here, even when the core had nothing to put in
    // them.
    calls.push_back("OnNeedUpdate:" + std::to_string(force) + "," + version->utf8() + "," + std::to_string(urls->count()));
    return true;
  }
  void enterIntoLoginView() override { calls.push_back("enterIntoLoginView"); }
  void OnLoadRoomList(const std::shared_ptr<NSMutableArray>& rooms) override {
    calls.push_back("OnLoadRoomList:" + std::to_string(rooms->count()));
  }
  void OnLoadRoomFailed(NSInteger result) override { calls.push_back("OnLoadRoomFailed:" + std::to_string(result)); }
};

// The update check's delegate.
class UpdateListener final : public NSObject, public ClientUpdateDelegate {
 public:
  // Keeps a reference, so the vector must outlive this object, or at least every call made to it.
  explicit UpdateListener(std::vector<std::string>& calls) : m_calls(calls) {}
  void OnCheckUpdateFail(NSInteger code) override { m_calls.push_back("OnCheckUpdateFail:" + std::to_string(code)); }
  void OnNotNeedUpdate() override { m_calls.push_back("OnNotNeedUpdate"); }
  void OnNeedUpdate(bool forced, const std::shared_ptr<NSMutableString>& version,
                    const std::shared_ptr<NSMutableArray>& urls) override {
    std::string text = "OnNeedUpdate:" + std::to_string(forced) + ",updateVersion:" + version->utf8() + ",downloadUrl:";
    // Joins the addresses with "|", so two of them read as "a|b" and none as empty text. An
    // element that is not a string shows as "?" instead of being skipped.
    for (size_t i = 0; i < urls->count(); ++i) {
      auto url = ns_cast<NSString>(urls->objectAtIndex(i));
      text += (i ? "|" : "") + (url ? url->utf8() : std::string("?"));
    }
    m_calls.push_back(text);
  }

 private:
  std::vector<std::string>& m_calls;
};

// An object that adopts none of the protocols.
class Stranger final : public NSObject {};

// `drive` takes the common interface, so one row can be run on the start-up notify and on both
// switching notifies.
struct Row {
  std::string name;
  std::function<void(IStartupRoomNotify&)> drive;
  std::string startup;  // what CStartupRoomNotify sends ("" for nothing)
  std::string sw;       // what the two switching notifies send
};

TEST(StateNotifies, EveryStartupAndSwitchCallbackSendsItsMessage) {
  // The columns differ only at OnUserCancel: the start-up notify reports it as a closed session,
  // while the switching notifies pass it on under its own name. OnInitModuleFailed is silent in
  // all three.
  const std::vector<Row> rows = {
      {"OnActionResult", [](IStartupRoomNotify& n) { n.OnActionResult(uint32_t(-1)); }, "OnActionResult:-1",
       "OnActionResult:-1"},
      {"OnUserCancel", [](IStartupRoomNotify& n) { n.OnUserCancel(); }, "OnSessionClosed", "OnUserCancel"},
      {"OnSessionClosed", [](IStartupRoomNotify& n) { n.OnSessionClosed(); }, "OnSessionClosed", "OnSessionClosed"},
      {"OnSessionCreateFailed", [](IStartupRoomNotify& n) { n.OnSessionCreateFailed(); }, "OnSessionCreateFailed",
       "OnSessionCreateFailed"},
      {"OnState", [](IStartupRoomNotify& n) { n.OnState(-3); }, "OnState:-3", "OnState:-3"},
      {"OnState12", [](IStartupRoomNotify& n) { n.OnState(12); }, "OnState:12", "OnState:12"},
      {"OnInitModuleFailed", [](IStartupRoomNotify& n) { n.OnInitModuleFailed(1, 5); }, "", ""},
      {"InputRoomPassword", [](IStartupRoomNotify& n) { n.InputRoomPassword(true); }, "InputRoomPassword",
       "InputRoomPassword"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Everything is made anew for each row, so a call left over from one row cannot count for the
    // next.
    auto listener = std::make_shared<Listener>();
    CStartupRoomNotify startup;
    SwitchGroupRoomNotify group;
    SwitchMainRoomNotify main;
    startup.delegate = listener;
    group.delegate = listener;
    main.delegate = listener;
    row.drive(startup);
    // An empty text stands for "no message", so it is compared with an empty list and not with a
    // list that holds one empty string.
    EXPECT_EQ(listener->calls, row.startup.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.startup});
    listener->calls.clear();
    row.drive(group);
    row.drive(main);
    // Two notifies were driven into the same listener, hence the message is expected twice.
    EXPECT_EQ(listener->calls,
              row.sw.empty() ? std::vector<std::string>{} : (std::vector<std::string>{row.sw, row.sw}));
  }
  // The state callbacks' own operations and the four view steps send nothing.
  auto listener = std::make_shared<Listener>();
  CStartupRoomNotify startup;
  SwitchGroupRoomNotify group;
  SwitchMainRoomNotify main;
  startup.delegate = listener;
  group.delegate = listener;
  main.delegate = listener;
  // Null is passed throughout, so these callbacks must do without their argument.
  startup.OnStartupMeetingRoom(nullptr);
  startup.OnStartupWithRoomPassword(nullptr);
  startup.OnStartupWhenUpdateLater(nullptr);
  startup.OnCancelStartup(nullptr);
  startup.OnStartupSuccess(nullptr);
  startup.OnExitStartupMeetingRoom(nullptr);
  group.OnSwitch(nullptr);
  group.EnterIntoGroupRoomView();
  group.BackToMainRoom();
  main.OnSwitchSuccess(nullptr);
  main.EnterIntoMainRoomView();
  main.BackToGroupRoom();
  EXPECT_TRUE(listener->calls.empty());
}

TEST(StateNotifies, EntranceAndUpdateCallbacksSendTheirMessages) {
  auto listener = std::make_shared<Listener>();
  // Both listeners write into one list, which lets the test check a single sequence. `listener` is
  // declared first and so outlives the one that refers to its vector.
  auto updates = std::make_shared<UpdateListener>(listener->calls);
  EntranceConfigNotify entrance;
  ClientUpdateNotify update;
  entrance.delegate = listener;
  update.delegate = updates;
  entrance.OnEntranceConfigFailed(4098);
  entrance.OnEntranceConfigFailed(4099);
  entrance.OnEntranceConfigFailed(-1);
  // The map of addresses is not passed on; the delegate's message has room for the three strings
  // only.
  entrance.OnEntranceConfigRep("PaaS", "5.2", "cc.example:80", {{1, {"a"}}});
  // Null strings arrive as empty ones, which the listener depends on since it dereferences them.
  entrance.OnEntranceConfigRep(nullptr, nullptr, nullptr, {});
  update.OnCheckUpdateFail(1);
  update.OnCheckUpdateFail(2);
  update.OnNotNeedUpdate();
  update.OnNeedUpdate(false, "7.1", {"https://a/x", "https://b/y"});
  // A forced update without version or addresses is still reported, as "1" followed by two empty
  // fields.
  update.OnNeedUpdate(true, nullptr, {});
  EXPECT_EQ(listener->calls,
            (std::vector<std::string>{"OnEntranceConfigFailed:4098", "OnEntranceConfigFailed:4099",
                                      "OnEntranceConfigFailed:-1", "OnEntranceConfigRep:PaaS,version:5.2,downloadUrl:cc.example:80",
                                      "OnEntranceConfigRep:,version:,downloadUrl:", "OnCheckUpdateFail:1",
                                      "OnCheckUpdateFail:2", "OnNotNeedUpdate",
                                      "OnNeedUpdate:0,updateVersion:7.1,downloadUrl:https://a/x|https://b/y",
                                      "OnNeedUpdate:1,updateVersion:,downloadUrl:"}));
}

TEST(StateNotifies, ADelegateThatAdoptsNothingOrIsGoneHearsNothing) {
  auto stranger = std::make_shared<Stranger>();
  SwitchGroupRoomNotify group;
  ClientUpdateNotify update;
  // The delegate field takes any NSObject, so whether it adopts the protocol can only be found out
  // when a message is sent. These calls must then be dropped.
  group.delegate = stranger;
  update.delegate = stranger;
  group.OnUserCancel();
  group.InputRoomPassword(false);
  update.OnNeedUpdate(true, "1", {"u"});
  auto listener = std::make_shared<Listener>();
  CStartupRoomNotify startup;
  startup.delegate = listener;
  // The group notify is moved from the stranger to a real listener, so its next call tests an
  // expired delegate and not the stranger again.
  group.delegate = listener;
  // This was the only strong reference, so both notifies are left with an expired weak one.
  listener.reset();
  startup.OnState(1);
  startup.InputRoomPassword(true);
  group.OnState(1);
  // There is nothing left to compare: the test passes if it gets here without a crash.
  SUCCEED();
}

// Gives the tests the states of a container that is not started. As a fixture member it is
// destroyed after the adaptors in the test body, which take their notifies back from it when they
// go.
class StateAdaptorsReal : public ::testing::Test {
 protected:
  template <class State>
  State* Get(ConfStateType type) {
    // Nothing checks the cast, so the type and the enum value must be a matching pair.
    return static_cast<State*>(container.GetConfStateController()->GetConfState(type));
  }
  CConfDataContainer container;
};

TEST_F(StateAdaptorsReal, SetUICallbackTwiceKeepsTheNotifyAndOnlyTheSecondDelegateHears) {
  auto first = std::make_shared<Listener>();
  auto second = std::make_shared<Listener>();
  auto startup = initWithUICallback<StartUpRoomStateAdaptor>(first);
  auto none = initWithUICallback<NoneStateAdaptor>(first);
  auto front = initWithUICallback<LoginExStateAdaptor>(first);
  auto group = initWithUICallback<SwitchGroupRoomStateAdaptor>(first);
  auto* startupState = Get<StartupRoomConfState>(CONF_STATE_STARTUP_ROOM);
  auto* noneState = Get<NoneConfState>(CONF_STATE_NONE);
  auto* frontState = Get<LoginFrontServerConfState>(CONF_STATE_LOGIN_FRONT_SERVER);
  auto* groupState = Get<SwitchGroupConfState>(CONF_STATE_SWITCH_GROUP);
  // The raw pointers are kept to see later whether the states still hold the same notify objects.
  auto* startupNotify = startupState->GetUICallback();
  auto* noneNotify = noneState->GetUICallback();
  auto* frontNotify = frontState->GetUICallback();
  auto* groupNotify = groupState->GetUICallback();
  ASSERT_NE(startupNotify, nullptr);
  ASSERT_NE(noneNotify, nullptr);
  ASSERT_NE(frontNotify, nullptr);
  ASSERT_NE(groupNotify, nullptr);
  // Only the target inside each notify changes. The states hold plain pointers, so a notify that
  // was replaced here would have to be registered anew, or its state would be left with a pointer
  // to the old one.
  startup->setUICallback(second);
  none->setUICallback(second);
  front->setUICallback(second);
  group->setUICallback(second);
  EXPECT_EQ(startupState->GetUICallback(), startupNotify);
  EXPECT_EQ(noneState->GetUICallback(), noneNotify);
  EXPECT_EQ(frontState->GetUICallback(), frontNotify);
  EXPECT_EQ(groupState->GetUICallback(), groupNotify);
  // Each call goes through what the state holds, the way the core would make it, and not through
  // the adaptor.
  startupState->GetUICallback()->OnUserCancel();
  noneState->GetUICallback()->EnterIntoLoginView(nullptr);
  frontState->GetUICallback()->OnLoadRoomFailed(-5);
  groupState->GetUICallback()->OnUserCancel();
  EXPECT_TRUE(first->calls.empty());
  // One entry for each adaptor, in calling order. The two cancels differ because the start-up
  // notify turns its own into OnSessionClosed.
  EXPECT_EQ(second->calls, (std::vector<std::string>{"OnSessionClosed", "enterIntoLoginView", "OnLoadRoomFailed:-5",
                                                     "OnUserCancel"}));
  // A nil delegate: the notify stays registered and hears for nobody.
  startup->setUICallback(nullptr);
  EXPECT_EQ(startupState->GetUICallback(), startupNotify);
  startupState->GetUICallback()->OnState(4);
  // Still the four calls from before, so the OnState above was dropped.
  EXPECT_EQ(second->calls.size(), 4u);
}

// The notify belongs to the adaptor and not to the delegate, so a window can be set later without
// registering again.
TEST_F(StateAdaptorsReal, InitWithANilDelegateStillRegistersTheNotify) {
  auto startup = initWithUICallback<StartUpRoomStateAdaptor>(nullptr);
  auto login = initWithUICallback<LoginStateAdaptor>(nullptr);
  auto main = initWithUICallback<SwitchMainRoomStateAdaptor>(nullptr);
  EXPECT_NE(Get<StartupRoomConfState>(CONF_STATE_STARTUP_ROOM)->GetUICallback(), nullptr);
  EXPECT_NE(Get<LoginConfState>(CONF_STATE_LOGIN)->GetUICallback(), nullptr);
  EXPECT_NE(Get<SwitchMainConfState>(CONF_STATE_SWITCH_MAIN)->GetUICallback(), nullptr);
  // The operations that call nothing in the core.
  login->loginDone();
  auto front = initWithUICallback<LoginExStateAdaptor>(nullptr);
  front->checkNeedUpdate();
  LoginManagerAdaptor manager;
  // This adaptor has its notify from construction on, without a call to initWithUICallback.
  EXPECT_NE(manager.notify(), nullptr);
  // None of these starts anything; each answers NO whatever it is given.
  EXPECT_FALSE(manager.loginWithCode("c", "p"));
  EXPECT_FALSE(manager.loginWithAccount("a", "p"));
  EXPECT_FALSE(manager.startMeeting("r", true));
  EXPECT_FALSE(manager.logout());
}

// The state events the bus delivers, by code.
class BusEvents final : public MsgHandler {
 public:
  // The bus keeps a plain pointer to this object, so the destructor has to take it out again. The
  // scope of a BusEvents is therefore the span in which events are recorded.
  BusEvents() { MsgMgr::GetInstance()->RegisterHandler(this); }
  ~BusEvents() override { MsgMgr::GetInstance()->UnregisterHandler(this); }
  bool HandleMsg(HandlerMsg* msg) override {
    if (msg->msgId == BUS_MSG_STATE_EVENT) codes.push_back(msg->code);
    // Answers false, so it only looks on: in the test below the login view is entered although
    // this handler saw the event too.
    return false;
  }
  std::vector<uint64_t> codes;
};

// Adds QueryRoomList, answered with YES, to what the recording template already writes down.
class RecordingFrontLoginAction final : public testsupport::RecordingAction<ILoginFrontServerAction> {
 public:
  explicit RecordingFrontLoginAction(testsupport::CallRecord& record) : RecordingAction(record, "FrontLoginAction") {}
  bool QueryRoomList() override { return Add("QueryRoomList"), true; }
};

TEST_F(StateAdaptorsReal, StartLoginServerEntersTheLoginViewOnce) {
  BusEvents bus;
  auto listener = std::make_shared<Listener>();
  auto none = initWithUICallback<NoneStateAdaptor>(listener);
  // Starts in another state, so that the change to CONF_STATE_NONE checked below can be seen.
  container.GetConfStateController()->SetCurState(CONF_STATE_LOGIN);
  none->StartLoginServer();
  // The state changes within the call, while the delegate is told only when the loop delivers the
  // event. Code that calls StartLoginServer must not expect the login view to be there on return.
  EXPECT_EQ(container.GetConfStateController()->GetCurStateType(), CONF_STATE_NONE);
  EXPECT_TRUE(listener->calls.empty());  // the answer comes through the bus
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(listener->calls, (std::vector<std::string>{"enterIntoLoginView"}));
  // Exactly one event, with code 0, so one start cannot enter the view twice.
  EXPECT_EQ(bus.codes, (std::vector<uint64_t>{0}));
}

// The record outlives the container, whose states free the recording actions.
struct ActionRecord {
  testsupport::CallRecord record;
};
// The order of the bases matters: they are built from left to right and destroyed in reverse, so
// the record is there before the container and still there when the states free their actions.
// With the bases swapped, the actions would outlive the record they write to.
class LoginAdaptorsReal : protected ActionRecord, public StateAdaptorsReal {};

TEST_F(LoginAdaptorsReal, CheckNeedUpdateAndLoginDoneAsTheirTable) {
  // The factories copy this pointer, so the actions they make write to the fixture's record
  // directly.
  testsupport::CallRecord* calls = &record;
  auto& actions = container.GetConfStateController()->Actions();
  // Replaces the real login, so no server is contacted. It is set before the adaptors are made and
  // before any operation runs.
  actions.login = [calls] { return std::make_unique<testsupport::RecordingAction<ILoginServerAction>>(*calls, "LoginAction"); };
  actions.frontLogin = [calls] { return std::make_unique<RecordingFrontLoginAction>(*calls); };
  auto listener = std::make_shared<Listener>();
  auto login = initWithUICallback<LoginStateAdaptor>(listener);
  auto front = initWithUICallback<LoginExStateAdaptor>(listener);
  // Drops whatever was recorded while the adaptors were being set up.
  record.Clear();
  // operation -> current state after it, state events the bus delivers, action calls
  struct Case {
    const char* name;
    std::function<void()> call;
    ConfStateType state;
    std::vector<uint64_t> events;
    std::vector<std::string> actionCalls;
  } cases[] = {
      {"login checkNeedUpdate", [&] { login->checkNeedUpdate(); }, CONF_STATE_LOGIN, {2}, {"LoginAction#1.Excute"}},
      {"login loginServer", [&] { login->loginServer(); }, CONF_STATE_LOGIN, {2}, {"LoginAction#1.Excute"}},
      {"login loginDone", [&] { login->loginDone(); }, CONF_STATE_NONE, {}, {}},
      {"front checkNeedUpdate", [&] { front->checkNeedUpdate(); }, CONF_STATE_NONE, {}, {}},
      {"front loginServer", [&] { front->loginServer(); }, CONF_STATE_LOGIN_FRONT_SERVER, {2}, {"FrontLoginAction#1.Excute"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from the same state, so the state found afterwards is due to its own
    // operation. The record is cleared after this, which leaves out anything the change itself
    // wrote.
    container.GetConfStateController()->SetCurState(CONF_STATE_NONE);
    record.Clear();
    // Made anew in each round, so `codes` starts empty and the handler is gone again before the
    // next row.
    BusEvents bus;
    c.call();
    // The events are delivered from the loop, so `codes` would still be empty without this.
    platform::ProcessMainLoop().RunUntilIdle();
    EXPECT_EQ(container.GetConfStateController()->GetCurStateType(), c.state);
    EXPECT_EQ(bus.codes, c.events);
    EXPECT_EQ(record.Calls(), c.actionCalls) << record.Text();
    // The recording actions only note the call and report no result, so there is nothing for the
    // delegate to hear.
    EXPECT_TRUE(listener->calls.empty());
  }
}

// Every callback a state's notify interface has, driven through what the state holds.
void DriveStartup(IStartupRoomNotify* notify) {
  // After a release the state should hand out null, and then there is nothing to drive. A pointer
  // left behind would get past this check and be called, which AddressSanitizer would report.
  if (!notify) return;
  notify->OnActionResult(0);
  notify->OnUserCancel();
  notify->OnSessionClosed();
  notify->OnSessionCreateFailed();
  notify->OnState(2);
  // Sends nothing, so these seven callbacks add up to six messages.
  notify->OnInitModuleFailed(0, 1);
  notify->InputRoomPassword(true);
}

TEST_F(StateAdaptorsReal, ReleasedAdaptorsTakeTheirNotifyBackAndANewerOneStays) {
  auto listener = std::make_shared<Listener>();
  // The states are fetched before any adaptor exists. They belong to the controller, so the
  // pointers stay valid after the block below has released the adaptors.
  auto* startupState = Get<StartupRoomConfState>(CONF_STATE_STARTUP_ROOM);
  auto* noneState = Get<NoneConfState>(CONF_STATE_NONE);
  auto* loginState = Get<LoginConfState>(CONF_STATE_LOGIN);
  auto* frontState = Get<LoginFrontServerConfState>(CONF_STATE_LOGIN_FRONT_SERVER);
  auto* groupState = Get<SwitchGroupConfState>(CONF_STATE_SWITCH_GROUP);
  auto* mainState = Get<SwitchMainConfState>(CONF_STATE_SWITCH_MAIN);
  {
    // All six live only inside this block, so its closing brace releases them together while the
    // listener and the states live on.
    auto startup = initWithUICallback<StartUpRoomStateAdaptor>(listener);
    auto none = initWithUICallback<NoneStateAdaptor>(listener);
    auto login = initWithUICallback<LoginStateAdaptor>(listener);
    auto front = initWithUICallback<LoginExStateAdaptor>(listener);
    auto group = initWithUICallback<SwitchGroupRoomStateAdaptor>(listener);
    auto main = initWithUICallback<SwitchMainRoomStateAdaptor>(listener);
  }
  EXPECT_EQ(startupState->GetUICallback(), nullptr);
  EXPECT_EQ(noneState->GetUICallback(), nullptr);
  EXPECT_EQ(loginState->GetUICallback(), nullptr);
  EXPECT_EQ(frontState->GetUICallback(), nullptr);
  EXPECT_EQ(groupState->GetUICallback(), nullptr);
  EXPECT_EQ(mainState->GetUICallback(), nullptr);
  // Every operation of each state after the release: nothing may reach a freed notify.
  startupState->VeriyfyUser();
  startupState->StartupMeetingRoomWhenInputRoomPassWord(true);
  startupState->CancelStartup();
  noneState->StartLoginServer();
  // Lets queued events run too, since StartLoginServer answers through the bus and not within the
  // call.
  platform::ProcessMainLoop().RunUntilIdle();
  DriveStartup(startupState->GetUICallback());
  DriveStartup(groupState->GetUICallback());
  DriveStartup(mainState->GetUICallback());
  // The listener is still alive, so a message that got through would be in the list.
  EXPECT_TRUE(listener->calls.empty());

  // An older adaptor going leaves the newer one's notify in place.
  auto older = initWithUICallback<StartUpRoomStateAdaptor>(listener);
  // Registering again replaces the older notify in the state, so from here on only the newer one
  // is held.
  auto newer = initWithUICallback<StartUpRoomStateAdaptor>(listener);
  auto* newerNotify = startupState->GetUICallback();
  older.reset();
  EXPECT_EQ(startupState->GetUICallback(), newerNotify);
  DriveStartup(startupState->GetUICallback());
  // Seven callbacks were driven and OnInitModuleFailed is silent, which leaves six. Both adaptors
  // share this listener, so twelve would mean that the older one was heard as well.
  EXPECT_EQ(listener->calls.size(), 6u);
}

TEST_F(StateAdaptorsReal, ReleasedEntranceAdaptorTakesItsNotifyBackOnlyWhileHeld) {
  auto listener = std::make_shared<Listener>();
  EntranceConfig* entrance = container.GetEntranceConfig();
  auto adaptor = initWithUICallback<EntranceConfigAdaptor>(listener);
  // The container was never started: it has no session manager, and the request says NO
  // (a refused session's 4098 is seen against a real server in StatesTool).
  EXPECT_FALSE(adaptor->startRequestEntranceConfig());
  // The refused request has still left the notify with the core object, so a later callback has
  // somewhere to go.
  IEntranceConfigNotify* held = entrance->GetNotify();
  ASSERT_NE(held, nullptr);
  adaptor->setUICallback(listener);
  EXPECT_FALSE(adaptor->startRequestEntranceConfig());
  // Setting the delegate again and asking a second time keeps the same notify object.
  EXPECT_EQ(entrance->GetNotify(), held);
  adaptor.reset();
  EXPECT_EQ(entrance->GetNotify(), nullptr);
  // Calls the core object's own handlers after the release. They have to see that no notify is
  // left.
  entrance->OnSessionClosed(entrance->GetSessionID());
  entrance->OnEntranceConfigRep("a", "b", "c", EntranceConfigInfo());

  auto older = initWithUICallback<EntranceConfigAdaptor>(listener);
  auto newer = initWithUICallback<EntranceConfigAdaptor>(listener);
  // The order counts: the newer adaptor asks last, so its notify is the one held.
  older->startRequestEntranceConfig();
  newer->startRequestEntranceConfig();
  held = entrance->GetNotify();
  // The older adaptor also made a request, but its notify is no longer the one held, so its
  // release must leave the other alone. Only the release of the newer one clears it.
  older.reset();
  EXPECT_EQ(entrance->GetNotify(), held);
  newer.reset();
  EXPECT_EQ(entrance->GetNotify(), nullptr);
}

TEST_F(StateAdaptorsReal, ReleasedUpdateAdaptorStopsTheCheckOnlyWhileItHoldsItsNotify) {
  std::vector<std::string> calls;
  // Refers to the vector above, which is declared first and so outlives it.
  auto listener = std::make_shared<UpdateListener>(calls);
  ClientUpdate* update = container.GetClientUpdate();
  auto login = std::make_shared<LoginParamObj>();
  auto network = std::make_shared<NetworkParamObj>();
  auto adaptor = initWithUICallback<ClientUpdateAdaptor>(listener);
  // Both parameter objects are required. A request that lacks either one is refused before
  // anything is registered, as the null notify two lines down shows.
  EXPECT_FALSE(adaptor->startUpdate(nullptr, network.get()));
  EXPECT_FALSE(adaptor->startUpdate(login.get(), nullptr));
  EXPECT_EQ(update->GetNotify(), nullptr);
  // Objects with default values are enough to get started. The notify is registered here and not
  // when the adaptor is made, which differs from the state adaptors.
  ASSERT_TRUE(adaptor->startUpdate(login.get(), network.get()));
  EXPECT_NE(update->GetNotify(), nullptr);
  adaptor.reset();
  EXPECT_EQ(update->GetNotify(), nullptr);
  // A result that comes in after the release must find no notify and go nowhere.
  update->OnUpdateResult(0);
  platform::ProcessMainLoop().RunUntilIdle();

  auto older = initWithUICallback<ClientUpdateAdaptor>(listener);
  auto newer = initWithUICallback<ClientUpdateAdaptor>(listener);
  // Only the newer adaptor starts a check; the older one never gave its notify to the core.
  ASSERT_TRUE(newer->startUpdate(login.get(), network.get()));
  IClientUpdateNotify* held = update->GetNotify();
  // An adaptor that does not hold the check must not end it: stopping without a comparison would
  // cancel the newer one's update.
  older.reset();
  EXPECT_EQ(update->GetNotify(), held);
  // stop takes the notify back at once, without the adaptor being released; the adaptor can still
  // be asked afterwards.
  newer->stop();
  EXPECT_EQ(update->GetNotify(), nullptr);
  // Before any answer the last values are empty; a nil list is left alone.
  EXPECT_EQ(newer->getLastVersion()->utf8(), "");
  EXPECT_EQ(newer->getMinVersion()->utf8(), "");
  auto urls = NSMutableArray::make();
  // The entry is there to be removed: a count of 0 afterwards shows that getDownloadUrl empties
  // the list instead of adding to it.
  urls->addObject(NSMutableString::make("stale"));
  newer->getDownloadUrl(urls.get());
  EXPECT_EQ(urls->count(), 0u);
  newer->getDownloadUrl(nullptr);
}

}  // namespace statenotifies
