// The conference state controller: which state a message 1125 reaches, what each state
// answers for each code, and what the state operations post and do to their actions.
// The user interface's callbacks and the actions of states 5, 6, 8 and 9 are the
// recording stand-ins of tests/support.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "clientcommon/meetingcore/ConfStates.h"
#include "clientcommon/meetingcore/SessionEventProcessorMap.h"
#include "platform/main_loop.h"
#include "tests/support/ConfDataContainerStandIn.h"
#include "tests/support/StateCallbackRecorders.h"

namespace {

using testsupport::CallRecord;

// Every message 1125 the bus delivers, as (code, param).
struct PostedCodes final : MsgHandler {
  // Filled in order of delivery, not of posting call, so it stays empty until the loop has run.
  std::vector<std::pair<uint64_t, uint64_t>> codes;
  bool HandleMsg(HandlerMsg* msg) override {
    if (msg->msgId == BUS_MSG_STATE_EVENT) codes.emplace_back(msg->code, msg->param);
    return false;
  }
};

class StateController : public ::testing::Test {
 protected:
  StateController() { bus.RegisterHandler(&posted); }
  ~StateController() override {
    Run();  // a delivery left queued would hold the bus's hop to the loop
    bus.UnregisterHandler(&posted);
  }

  ConfStateController& controller() { return container.Controller(); }
  template <class State>
  State* Get(ConfStateType type) {
    // The cast is unchecked, so State must be the class that belongs to the type, as
    // LoginConfState does to 2. Asking also makes the state if it does not exist yet.
    return static_cast<State*>(controller().GetConfState(type));
  }
  // The state's answer to a 1125 delivered now.
  bool Deliver(uint64_t code, uint64_t param = 0) {
    // Goes straight to the controller and not over the bus, so the answer is available at once and
    // posted does not see the message.
    HandlerMsg msg{BUS_MSG_STATE_EVENT, code, param, nullptr};
    return controller().HandleMsg(&msg);
  }
  void Run() { loop->RunUntilIdle(); }

  // The order of the members matters: the bus refers to the loop, and the container to the bus
  // and, through its action factory, to record. Destruction runs the other way round, so each
  // outlives what uses it.
  std::unique_ptr<platform::MainLoop> loop = platform::CreateMainLoop(platform::MainLoopKind::kVirtual);
  MsgMgr bus{*loop};
  CallRecord record;
  PostedCodes posted;
  testsupport::ConfDataContainerStandIn container{nullptr, &bus, testsupport::RecordingActionFactory(record)};
};

TEST_F(StateController, StartsInStateNoneAndMakesStatesOnFirstUse) {
  EXPECT_EQ(controller().GetCurStateType(), CONF_STATE_NONE);
  testsupport::RecordingNoneCallback none(record);
  // The first delivery for state 0 makes it; with a callback it enters the login view.
  EXPECT_FALSE(Deliver(CSE_ENTER_LOGIN_VIEW));
  Get<NoneConfState>(CONF_STATE_NONE)->SetUICallback(&none);
  // Only posts code 0. The login view is entered when Run delivers it, which is why the single
  // recorded call comes from here and not from the refused delivery above.
  Get<NoneConfState>(CONF_STATE_NONE)->StartLoginServer();
  Run();
  EXPECT_EQ(record.Calls(), std::vector<std::string>{"None.EnterIntoLoginView(0,0)"});
  EXPECT_TRUE(Deliver(CSE_EVENT1));
  EXPECT_TRUE(Deliver(7));  // any other code: nothing, but accepted
  // Code 7 was answered true but called nothing, so the entry of CSE_EVENT1 is still the last one.
  EXPECT_EQ(record.Calls().back(), "None.OnConfStateEvent1(1,0)");
}

TEST_F(StateController, CurrentTypeElevenIsIgnoredAndOneDropsEverything) {
  testsupport::RecordingNoneCallback none(record);
  // Bound so that a code which still reached state 0 would leave a record; the empty record at the
  // end depends on it.
  Get<NoneConfState>(CONF_STATE_NONE)->SetUICallback(&none);
  controller().SetCurState(CONF_STATE_ENTRANCE_CONFIG);
  EXPECT_EQ(controller().GetCurStateType(), CONF_STATE_NONE);
  // Type 1 can be made current although GetConfState has no state for it. With nobody to ask,
  // every code is answered false, including 0 and 1, which state 0 would take.
  controller().SetCurState(1);
  EXPECT_EQ(controller().GetCurStateType(), 1);
  for (uint64_t code : {0, 1, 2, 22}) EXPECT_FALSE(Deliver(code)) << code;
  HandlerMsg other{BUS_MSG_SESSION, 0, 0, nullptr};
  EXPECT_FALSE(controller().HandleMsg(&other));
  EXPECT_FALSE(controller().HandleMsg(nullptr));
  EXPECT_TRUE(record.Calls().empty()) << record.Text();
}

TEST_F(StateController, GetConfStateMakesOnlyTheNineStatesOnce) {
  // Type 11 has a session processor in SessionEventProcessorMap but no state here, so a null
  // result must be expected for it as for types out of range.
  for (ConfStateType type : {1, 10, 11, -1, 12}) EXPECT_EQ(controller().GetConfState(type), nullptr) << type;
  for (ConfStateType type : {0, 2, 3, 4, 5, 6, 7, 8, 9}) {
    ConfState* state = controller().GetConfState(type);
    ASSERT_NE(state, nullptr) << type;
    EXPECT_EQ(state->GetStateType(), type);
    // The second call returns the same object, which is what lets a test set a callback through
    // one Get and have it found by a later delivery.
    EXPECT_EQ(controller().GetConfState(type), state);
  }
}

// The answers of each state to each code, delivered while it is current.
struct RoutingCase {
  ConfStateType state;
  uint64_t code;
  uint64_t param;
  // What HandleMsg returns. It does not tell whether a callback ran: state 5 calls
  // OnExitStartupMeetingRoom for code 22 and still answers false.
  bool answer;
  // The complete list in order, so an extra call fails the row as much as a missing one.
  std::vector<std::string> calls;
};

// The meaning of a code depends on the state that receives it. Code 12 is success in states 5 and
// 9 but a cancel in state 8; code 17 is success in state 8 and a cancel in state 9. The table
// therefore pairs every code with a state.
TEST_F(StateController, EachStateAnswersItsCodes) {
  testsupport::RecordingLoginCallback login(record);
  testsupport::RecordingSelectRoomCallback select(record);
  testsupport::RecordingLoginFrontServerCallback front(record);
  testsupport::RecordingStartupCallback startup(record);
  testsupport::RecordingMainRoomCallback main(record);
  testsupport::RecordingSwitchGroupCallback group(record, "SwitchGroup");
  testsupport::RecordingSwitchMainCallback back(record, "SwitchMain");
  Get<LoginConfState>(2)->SetUICallback(&login);
  Get<SelectRoomConfState>(3)->SetUICallback(&select);
  Get<LoginFrontServerConfState>(4)->SetUICallback(&front);
  Get<StartupRoomConfState>(5)->SetUICallback(&startup);
  Get<MainRoomConfState>(6)->SetUICallback(&main);
  Get<SwitchGroupConfState>(8)->SetUICallback(&group);
  Get<SwitchMainConfState>(9)->SetUICallback(&back);
  // State 6 answers only while it has an action, and this makes one. The 13 it posts is delivered
  // by Run and wiped by Clear, so the first row starts from an empty record.
  Get<MainRoomConfState>(6)->StartMeetingRoom();
  Run();
  record.Clear();

  // In the rows for codes 9 and 11 the param travels on: with 14 the callback gets (9,14), then
  // the action gets Startup(14) and at last Excute.
  const std::vector<RoutingCase> cases = {
      {2, 4, 0, true, {"Login.OnConfStateEvent4(4,0)"}},
      {2, 22, 0, true, {"Login.OnCancelLogin(22,0)"}},
      {2, 3, 0, false, {}},
      {3, 8, 0, true, {"SelectRoom.OnSelectedRoom(8,0)"}},
      {3, 6, 0, true, {"SelectRoom.OnCancelSelectRoom(6,0)"}},
      {3, 2, 0, false, {}},
      {4, 8, 0, true, {"FrontLogin.OnStartupRoom(8,0)"}},
      {4, 22, 0, true, {"FrontLogin.OnCancelLogin(22,0)"}},
      {4, 5, 0, false, {}},
      {5, 6, 0, true, {"Startup.OnCancelStartup(6,0)"}},
      {5, 9, 14, true, {"Startup.OnStartupMeetingRoom(9,14)", "StartupAction#1.Startup(14)", "StartupAction#1.Excute"}},
      {5, 11, 14, true,
       {"Startup.OnStartupWhenUpdateLater(11,14)", "StartupAction#1.Startup(14)", "StartupAction#1.Excute"}},
      {5, 12, 0, true, {"Startup.OnStartupSuccess(12,0)"}},
      {5, 22, 0, false, {"Startup.OnExitStartupMeetingRoom(22,0)"}},
      {5, 7, 0, false, {}},
      {5, 8, 0, false, {}},
      {6, 13, 0, true, {"MainRoom.OnStartMeetingRoom(13,0)"}},
      {6, 14, 0, true, {"MainRoom.OnConfStateEvent14(14,0)"}},
      {6, 15, 0, true, {"MainRoom.OnConfStateEvent15(15,0)"}},
      {6, 16, 0, false, {}},
      {6, 17, 0, false, {}},
      {6, 18, 0, false, {}},
      {6, 19, 0, false, {}},
      {6, 20, 0, false, {}},
      {6, 21, 0, false, {}},
      {6, 22, 0, true, {"MainRoom.OnExitMeetingRoom(22,0)"}},
      {7, 18, 0, false, {}},  // nothing gives state 7 a callback
      {8, 16, 0, true, {"SwitchGroup.OnSwitch(16,0)"}},
      {8, 12, 0, true, {"SwitchGroup.OnCancelSwitch(12,0)"}},
      {8, 17, 0, true, {"SwitchGroup.OnSwitchSuccess(17,0)"}},
      {8, 20, 0, false, {}},
      {9, 20, 0, true, {"SwitchMain.OnSwitch(20,0)"}},
      {9, 17, 0, true, {"SwitchMain.OnCancelSwitch(17,0)"}},
      {9, 12, 0, true, {"SwitchMain.OnSwitchSuccess(12,0)"}},
      {9, 16, 0, false, {}},
  };
  for (const RoutingCase& c : cases) {
    SCOPED_TRACE("state " + std::to_string(c.state) + " code " + std::to_string(c.code));
    record.Clear();
    // Makes the row's state current without posting anything, so the only message it sees is the
    // one delivered next.
    controller().SetCurState(c.state);
    EXPECT_EQ(Deliver(c.code, c.param), c.answer);
    EXPECT_EQ(record.Calls(), c.calls);
  }
}

TEST_F(StateController, StatesWithoutCallbackOrActionAnswerFalse) {
  for (ConfStateType type : {0, 3, 5, 7, 8, 9}) controller().GetConfState(type);
  record.Clear();
  // No callbacks anywhere: the states that need one refuse every code.
  for (ConfStateType type : {0, 3, 5, 7, 8, 9}) {
    controller().SetCurState(type);
    // State 0 is given 0, and the others 12. States 0, 5, 8 and 9 accept these codes once a
    // callback is set, so there the refusal comes from the missing callback and not from an
    // unknown code.
    EXPECT_FALSE(Deliver(type == 0 ? 0 : 12)) << type;
  }
  // State 6 without an action refuses even with a callback.
  testsupport::RecordingMainRoomCallback main(record);
  Get<MainRoomConfState>(6)->SetUICallback(&main);
  controller().SetCurState(6);
  // Code 13 is one that state 6 accepts while an action runs. Here StartMeetingRoom was never
  // called, so the callback alone is not enough.
  EXPECT_FALSE(Deliver(13));
  EXPECT_TRUE(record.Calls().empty()) << record.Text();
}

// What each operation makes current, posts, and does to its action.
struct OperationCase {
  const char* name;
  std::function<void(ConfStateController&)> operation;
  // The type expected right after the operation. The loop sets 1 beforehand, so a 1 here means
  // that the operation left the current state alone, as CancelStartup does.
  ConfStateType current;
  // The (code, param) pairs that reach the bus once the loop has run.
  std::vector<std::pair<uint64_t, uint64_t>> posted;
  std::vector<std::string> actionCalls;
};

// Covers the sending side: what an operation posts, not what a state answers. No callbacks are
// set, so the calls compared are those of the actions alone.
TEST_F(StateController, OperationsMakeCurrentDriveTheActionAndPost) {
  auto startup = [](ConfStateController& c) { return static_cast<StartupRoomConfState*>(c.GetConfState(5)); };
  auto group = [](ConfStateController& c) { return static_cast<SwitchGroupConfState*>(c.GetConfState(8)); };
  auto back = [](ConfStateController& c) { return static_cast<SwitchMainConfState*>(c.GetConfState(9)); };
  // Several rows differ only in the param. VeriyfyUser, StartupMeetingRoom and the start after a
  // room selection all post 9, with 2, 14 and 12; the password start posts 10 with 12 for true and
  // 8 for false. The number #1 in each row shows that the same action serves them all: Cancel and
  // Done do not replace it.
  const std::vector<OperationCase> cases = {
      {"StartLoginServer", [](ConfStateController& c) { static_cast<NoneConfState*>(c.GetConfState(0))->StartLoginServer(); },
       0, {{0, 0}}, {}},
      {"LoginServer (2)", [](ConfStateController& c) { static_cast<LoginConfState*>(c.GetConfState(2))->LoginServer(); },
       2, {{2, 0}}, {}},
      {"StartSelectRoom", [](ConfStateController& c) { static_cast<SelectRoomConfState*>(c.GetConfState(3))->StartSelectRoom(); },
       3, {{5, 0}}, {}},
      {"QueryRoomList", [](ConfStateController& c) { static_cast<LoginFrontServerConfState*>(c.GetConfState(4))->QueryRoomList(); },
       4, {{3, 0}}, {}},
      {"VeriyfyUser", [=](ConfStateController& c) { startup(c)->VeriyfyUser(); }, 5, {{9, 2}}, {}},
      {"StartupMeetingRoom", [=](ConfStateController& c) { startup(c)->StartupMeetingRoom(); }, 5, {{9, 14}}, {}},
      {"WhenUserSelectedRoom", [=](ConfStateController& c) { startup(c)->StartupMeetingRoomWhenUserSelectedRoom(); },
       5, {{9, 12}}, {}},
      {"WhenUpdateLater", [=](ConfStateController& c) { startup(c)->StartupMeetingRoomWhenUpdateLater(); }, 5,
       {{11, 14}}, {}},
      {"WhenInputRoomPassWord(true)",
       [=](ConfStateController& c) { startup(c)->StartupMeetingRoomWhenInputRoomPassWord(true); }, 5, {{10, 12}}, {}},
      {"WhenInputRoomPassWord(false)",
       [=](ConfStateController& c) { startup(c)->StartupMeetingRoomWhenInputRoomPassWord(false); }, 5, {{10, 8}}, {}},
      {"CancelStartup", [=](ConfStateController& c) { startup(c)->CancelStartup(); }, 1, {{6, 0}},
       {"StartupAction#1.Cancel"}},
      {"StartupSuccess", [=](ConfStateController& c) { startup(c)->StartupSuccess(); }, 1, {{12, 0}},
       {"StartupAction#1.Done"}},
      {"ExitStartupMeetingRoom", [=](ConfStateController& c) { startup(c)->ExitStartupMeetingRoom(); }, 0, {{22, 0}},
       {"StartupAction#1.Cancel"}},
      {"group Switch", [=](ConfStateController& c) { group(c)->Switch(); }, 8, {{16, 0}},
       {"SwitchGroupAction#1.Excute"}},
      {"group CancelSwitch", [=](ConfStateController& c) { group(c)->CancelSwitch(); }, 1, {{12, 0}},
       {"SwitchGroupAction#1.Cancel"}},
      {"group SwitchSuccess", [=](ConfStateController& c) { group(c)->SwitchSuccess(); }, 1, {{17, 0}},
       {"SwitchGroupAction#1.Done"}},
      {"main Switch", [=](ConfStateController& c) { back(c)->Switch(); }, 9, {{20, 0}}, {"SwitchMainAction#1.Excute"}},
      {"main CancelSwitch", [=](ConfStateController& c) { back(c)->CancelSwitch(); }, 1, {{17, 0}},
       {"SwitchMainAction#1.Cancel"}},
      {"main SwitchSuccess", [=](ConfStateController& c) { back(c)->SwitchSuccess(); }, 1, {{12, 0}},
       {"SwitchMainAction#1.Done"}},
  };
  // Make the states (and their actions) before recording.
  for (ConfStateType type : {0, 2, 3, 4, 5, 8, 9}) controller().GetConfState(type);
  for (const OperationCase& c : cases) {
    SCOPED_TRACE(c.name);
    controller().SetCurState(1);  // operations that make nothing current leave this
    record.Clear();
    posted.codes.clear();
    c.operation(controller());
    // Checked before Run on purpose: the current type and the calls to the action change inside
    // the operation itself, while the posted code arrives only with the loop.
    EXPECT_EQ(controller().GetCurStateType(), c.current);
    EXPECT_EQ(record.Calls(), c.actionCalls);
    Run();
    EXPECT_EQ(posted.codes, c.posted);
  }
}

TEST_F(StateController, StatesHandTheirActionsTheirProcessors) {
  SessionEventProcessorMap* map = container.GetSessionEventProcessorMap();
  controller().GetConfState(5);
  controller().GetConfState(8);
  controller().GetConfState(9);
  // This downcast and the two below are valid because the fixture's factory makes the recording
  // actions for these states.
  auto* startup = static_cast<testsupport::RecordingStartupAction*>(
      static_cast<StartupRoomConfState*>(controller().GetConfState(5))->GetAction());
  auto* group = static_cast<testsupport::RecordingSwitchAction*>(
      static_cast<SwitchGroupConfState*>(controller().GetConfState(8))->GetAction());
  auto* back = static_cast<testsupport::RecordingSwitchAction*>(
      static_cast<SwitchMainConfState*>(controller().GetConfState(9))->GetAction());
  EXPECT_EQ(startup->GetProcessor(), map->GetSessionEventProcessor(5));
  EXPECT_EQ(group->GetProcessor(), map->GetSessionEventProcessor(6));  // shared with the meeting room
  // The action for the way back to the main room is given no processor, unlike the one for
  // entering a group.
  EXPECT_EQ(back->GetProcessor(), nullptr);
  testsupport::RecordingStartupCallback callback(record);
  // The action already exists by now, so setting the callback on the state must pass it on to the
  // action as its notify.
  static_cast<StartupRoomConfState*>(controller().GetConfState(5))->SetUICallback(&callback);
  EXPECT_EQ(startup->GetNotify(), &callback);
}

TEST_F(StateController, StateFiveWithoutActionIgnoresItsOperations) {
  // An empty factory gives the states no actions. The container shares the fixture's bus, so
  // posted would show anything it sent.
  testsupport::ConfDataContainerStandIn bare{nullptr, &bus, ConfActionFactory{}};
  auto* startup = static_cast<StartupRoomConfState*>(bare.Controller().GetConfState(5));
  // Without an action neither this nor the exit makes a state current or posts. The final list
  // proves the second part, as it holds nothing but the 5 from StartSelectRoom.
  startup->StartupMeetingRoom();
  startup->ExitStartupMeetingRoom();
  EXPECT_EQ(bare.Controller().GetCurStateType(), CONF_STATE_NONE);
  // The room selection needs no action to start.
  static_cast<SelectRoomConfState*>(bare.Controller().GetConfState(3))->StartSelectRoom();
  EXPECT_EQ(bare.Controller().GetCurStateType(), CONF_STATE_SELECT_ROOM);
  Run();
  EXPECT_EQ(posted.codes, (std::vector<std::pair<uint64_t, uint64_t>>{{5, 0}}));
}

// Follows the flag to the end: true becomes param 12 and false becomes 8, the callback sees it
// together with code 10, and the action gets the same number in Startup before Excute.
TEST_F(StateController, PasswordStartReachesTheActionWithItsMode) {
  testsupport::RecordingStartupCallback callback(record);
  auto* startup = static_cast<StartupRoomConfState*>(controller().GetConfState(5));
  startup->SetUICallback(&callback);
  for (bool selected : {true, false}) {
    record.Clear();
    startup->StartupMeetingRoomWhenInputRoomPassWord(selected);
    Run();
    const std::string mode = selected ? "12" : "8";
    EXPECT_EQ(record.Calls(), (std::vector<std::string>{"Startup.OnStartupWithRoomPassword(10," + mode + ")",
                                                         "StartupAction#1.Startup(" + mode + ")",
                                                         "StartupAction#1.Excute"}));
  }
}

// A posted code is not tied to the state that posted it. The controller looks up the current state
// only when the message is delivered, so a state change in between redirects whatever is still
// queued.
TEST_F(StateController, CodeGoesToTheStateCurrentAtDelivery) {
  testsupport::RecordingStartupCallback startupCallback(record);
  testsupport::RecordingSelectRoomCallback select(record);
  auto* startup = static_cast<StartupRoomConfState*>(controller().GetConfState(5));
  startup->SetUICallback(&startupCallback);
  static_cast<SelectRoomConfState*>(controller().GetConfState(3))->SetUICallback(&select);
  startup->StartupMeetingRoom();  // state 5 current, posts 9
  startup->CancelStartup();       // posts 6 without making anything current
  static_cast<SelectRoomConfState*>(controller().GetConfState(3))->StartSelectRoom();  // state 3, posts 5
  // CancelStartup has already called Cancel on its action. Clearing here leaves only what the
  // three deliveries do, in the order 9, 6, 5.
  record.Clear();
  Run();
  // All three arrive while state 3 is current: it takes 6 and 5 and refuses 9.
  EXPECT_EQ(record.Calls(),
            (std::vector<std::string>{"SelectRoom.OnCancelSelectRoom(6,0)", "SelectRoom.OnStartSelectRoom(5,0)"}));
}

TEST_F(StateController, ExitMeetingRoomWithoutActionPostsNothing) {
  testsupport::RecordingMainRoomCallback main(record);
  auto* room = Get<MainRoomConfState>(6);
  room->SetUICallback(&main);
  EXPECT_EQ(room->GetConfMainAction(), nullptr);
  // With no action there is nothing to leave, so not even code 22 is posted.
  room->ExitMeetingRoom();
  Run();
  EXPECT_TRUE(posted.codes.empty());
  room->StartMeetingRoom();
  // The action exists as soon as StartMeetingRoom returns, before its code 13 has been delivered.
  EXPECT_NE(room->GetConfMainAction(), nullptr);
  room->ExitMeetingRoom();
  Run();
  // The exit deletes the action during the call, so a pointer taken from GetConfMainAction earlier
  // must not be used after it.
  EXPECT_EQ(room->GetConfMainAction(), nullptr);
  EXPECT_EQ(posted.codes, (std::vector<std::pair<uint64_t, uint64_t>>{{13, 0}, {22, 0}}));
  // Both were delivered only after the exit deleted the action, and state 6 answers
  // nothing without one: neither reached the callback.
  EXPECT_EQ(record.Count("MainRoom.OnStartMeetingRoom(13,0)"), 0u);
  EXPECT_EQ(record.Count("MainRoom.OnExitMeetingRoom(22,0)"), 0u);
  EXPECT_EQ(testsupport::RecordingMeetingRoomAction::Live(), 0);
}

// A second start without an exit in between must not leave two actions alive or the processor
// bound to the deleted one.
TEST_F(StateController, StartingTheMeetingRoomAgainEndsTheRunningAction) {
  testsupport::RecordingMainRoomCallback main(record);
  auto* room = Get<MainRoomConfState>(6);
  room->SetUICallback(&main);
  SessionEventProcessor* processor = container.GetSessionEventProcessorMap()->GetSessionEventProcessor(6);
  room->StartMeetingRoom();
  // Drops the calls of the first start, so the list below begins with the end of action 1.
  record.Clear();
  room->StartMeetingRoom();
  EXPECT_EQ(testsupport::RecordingMeetingRoomAction::Live(), 1);
  // The old action is done and gone before the new one is made and bound.
  EXPECT_EQ(record.Calls(),
            (std::vector<std::string>{"MeetingRoomAction#1.Done", "MeetingRoomAction#1.~", "MeetingRoomAction#2.SetNotify",
                                      "MeetingRoomAction#2.SetSessionEventProcessor", "MeetingRoomAction#2.Excute"}))
      << record.Text();
  // The running action is itself the processor's callback. The casts bring both sides to
  // IConfEventCallback before comparing, since GetConfMainAction returns another type.
  EXPECT_EQ(processor->GetCallback(),
            static_cast<IConfEventCallback*>(static_cast<testsupport::RecordingMeetingRoomAction*>(
                dynamic_cast<testsupport::RecordingMeetingRoomAction*>(room->GetConfMainAction()))));
  room->ExitMeetingRoom();
  // The exit also takes the action off the processor; otherwise the next session event would call
  // a deleted object.
  EXPECT_EQ(processor->GetCallback(), nullptr);
  EXPECT_EQ(testsupport::RecordingMeetingRoomAction::Live(), 0);
}

// The state hands its callback to the action when that is made and again at each change, so a
// replaced callback is no longer called by an action that is already running.
TEST_F(StateController, ANotifyGivenOrTakenBackReachesTheRunningMeetingAction) {
  testsupport::RecordingMainRoomCallback first(record);
  testsupport::RecordingMainRoomCallback second(record);
  auto* room = Get<MainRoomConfState>(6);
  room->SetUICallback(&first);
  room->StartMeetingRoom();
  auto* action = dynamic_cast<testsupport::RecordingMeetingRoomAction*>(room->GetConfMainAction());
  // The cast gives null if the action is of another class, so the test stops here instead of
  // reading through it.
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->GetNotify(), &first);
  room->SetUICallback(&second);
  EXPECT_EQ(room->GetUICallback(), &second);
  EXPECT_EQ(action->GetNotify(), &second);
  // Taken back: the action calls nobody from now on.
  room->SetUICallback(nullptr);
  EXPECT_EQ(room->GetUICallback(), nullptr);
  EXPECT_EQ(action->GetNotify(), nullptr);
  // Ends the action while its notify is null, so leaving the room has to work without a callback.
  room->ExitMeetingRoom();
  Run();
}

TEST_F(StateController, EveryStateAnswersTheCallbackItHolds) {
  testsupport::RecordingNoneCallback none(record);
  auto* noneState = Get<NoneConfState>(CONF_STATE_NONE);
  EXPECT_EQ(noneState->GetUICallback(), nullptr);
  noneState->SetUICallback(&none);
  EXPECT_EQ(noneState->GetUICallback(), &none);
  testsupport::RecordingMainRoomCallback main(record);
  auto* room = Get<MainRoomConfState>(6);
  EXPECT_EQ(room->GetUICallback(), nullptr);
  room->SetUICallback(&main);  // no action runs: stored all the same
  EXPECT_EQ(room->GetUICallback(), &main);
}

// Run under ThreadSanitizer: threads that post read the current type while the main
// thread changes it.
TEST(StateControllerThreads, OtherThreadsReadTheCurrentTypeWhileTheMainThreadSetsIt) {
  // The loop is never run here; it exists because the bus needs one.
  auto loop = platform::CreateMainLoop(platform::MainLoopKind::kVirtual);
  MsgMgr bus(*loop);
  ConfStateController controller(&bus, ConfActionFactory{});
  // Relaxed on purpose: they must not order the reads after the writes for the checker.
  std::atomic<int> reads{0};
  std::atomic<bool> stop{false};
  std::atomic<int> strange{0};
  std::thread poster([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      const ConfStateType type = controller.GetCurStateType();
      // These are the only types the test can produce: NONE until the first SetCurState, then the
      // two the main thread alternates between. Any other value counts as strange.
      if (type != CONF_STATE_LOGIN_FRONT_SERVER && type != CONF_STATE_SELECT_ROOM && type != CONF_STATE_NONE)
        strange.fetch_add(1, std::memory_order_relaxed);
      // The main thread keeps switching until this count has reached 2000 and it has made 2000
      // changes itself, so a poster that starts late still reads while writes go on.
      reads.fetch_add(1, std::memory_order_relaxed);
    }
  });
  // Keep switching until the other thread has read many times, whatever the scheduling.
  for (int i = 0; reads.load(std::memory_order_relaxed) < 2000 || i < 2000; ++i)
    controller.SetCurState(i % 2 ? CONF_STATE_SELECT_ROOM : CONF_STATE_LOGIN_FRONT_SERVER);
  stop.store(true, std::memory_order_relaxed);
  // Must come before strange is checked and before the controller goes out of scope, because the
  // thread uses both by reference.
  poster.join();
  EXPECT_EQ(strange.load(), 0);
}

}  // namespace
