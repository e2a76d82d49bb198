// The state adaptors and the notify classes: adaptors of one number share the core
// state and the newest notify wins; a released adaptor takes its notify back only while
// the state still holds it, so driving every callback afterwards reaches nothing freed
// (run under AddressSanitizer); delegates are held weakly.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfStates.h"
#include "clientcommon/meetingcore/MsgMgr.h"
#include "platform/main_loop.h"
#include "tests/support/StateCallbackRecorders.h"
#include "ui/bridges/adaptors/CLoginServerExNotify.h"
#include "ui/bridges/adaptors/CLoginServerNotify.h"
#include "ui/bridges/adaptors/CSelectRoomNotify.h"
#include "ui/bridges/adaptors/NoneStateNotify.h"
#include "ui/bridges/adaptors/OCLoginManagerNotify.h"
#include "ui/bridges/adaptors/SelectRoomStateAdaptor.h"
#include "ui/bridges/adaptors/SwitchRoomStateAdaptors.h"

namespace stateadaptors {

// A window of the login side: hears every forwarded call, and answers BOOLs YES.
class Window final : public NSObject,
                     public SelectRoomStateDelegate,
                     public LoginExStateDelegate,
                     public LoginStateDelegate,
                     public NoneStateDelegate {
 public:
  // The name goes in front of each recorded call, so a test with two windows can tell which of
  // them was reached.
  explicit Window(std::string name) : m_name(std::move(name)) {}
  std::vector<std::string> calls;

  void OnActionResult(NSInteger result) override { Add("OnActionResult:" + std::to_string(result)); }
  void OnSessionClosed() override { Add("OnSessionClosed"); }
  void OnSessionCreateFailed() override { Add("OnSessionCreateFailed"); }
  void LoadRoomList(const std::shared_ptr<NSMutableArray>& rooms) override { Add(Rooms("LoadRoomList:", rooms)); }
  void ResetRoomList() override { Add("ResetRoomList"); }
  // The comma runs Add, which returns nothing, and then yields true. A YES from a notify therefore
  // proves that the window was asked.
  bool OnNotNeedUpdate() override { return Add("OnNotNeedUpdate"), true; }
  bool OnNeedUpdate(bool force, const std::shared_ptr<NSMutableString>& version,
                    const std::shared_ptr<NSMutableArray>& urls) override {
    // A null argument is written as "nil" and an empty list as "0", so the tests can tell whether
    // an empty list arrived as an array.
    Add("OnNeedUpdate:" + std::to_string(force) + "," + (version ? version->utf8() : "nil") + "," +
        (urls ? std::to_string(urls->count()) : "nil"));
    return true;
  }
  void OnLoadRoomList(const std::shared_ptr<NSMutableArray>& rooms) override { Add(Rooms("OnLoadRoomList:", rooms)); }
  void OnLoadRoomFailed(NSInteger result) override { Add("OnLoadRoomFailed:" + std::to_string(result)); }
  void enterIntoLoginView() override { Add("enterIntoLoginView"); }

 private:
  void Add(const std::string& call) { calls.push_back(m_name + "." + call); }
  // Appends the number of rooms, or "nil" for a null list, to the name of the call.
  static std::string Rooms(const std::string& head, const std::shared_ptr<NSMutableArray>& rooms) {
    return head + (rooms ? std::to_string(rooms->count()) : "nil");
  }
  std::string m_name;
};

// The adaptors are not handed the container, yet they register with its states, which is how the
// tests see their notifies. The container is a member, so it outlives the adaptors that a test
// body holds in locals.
class StateAdaptors : public ::testing::Test {
 protected:
  template <class State>
  State* Get(ConfStateType type) {
    // The cast is unchecked: State has to be the class that belongs to `type`, and a wrong pair
    // would compile all the same.
    return static_cast<State*>(container.GetConfStateController()->GetConfState(type));
  }
  void Deliver(uint64_t code) {
    // Hands the event straight to the controller without going through the bus, so its handler has
    // run when Deliver returns. The message lives on the stack for that one call.
    HandlerMsg msg{BUS_MSG_STATE_EVENT, code, 0, nullptr};
    container.GetConfStateController()->HandleMsg(&msg);
  }

  // Never started: the adaptors reach its state controller only.
  CConfDataContainer container;
};

TEST_F(StateAdaptors, TwoAdaptorsOfOneNumberShareTheStateAndTheSecondNotifyWins) {
  auto first = std::make_shared<Window>("first");
  auto second = std::make_shared<Window>("second");
  auto a = initWithUICallback<SelectRoomStateAdaptor>(first);
  auto* state = Get<SelectRoomConfState>(CONF_STATE_SELECT_ROOM);
  SelectRoomConfStateCallback* firstNotify = state->GetUICallback();
  auto b = initWithUICallback<SelectRoomStateAdaptor>(second);
  ASSERT_NE(state->GetUICallback(), firstNotify);
  // The core passes results unsigned: uint32_t(-7) is 4294967289 and has to reach the delegate as
  // -7.
  state->GetUICallback()->OnActionResult(uint32_t(-7));
  EXPECT_TRUE(first->calls.empty());
  EXPECT_EQ(second->calls, std::vector<std::string>{"second.OnActionResult:-7"});
  // The older adaptor goes: the newer notify stays in the state.
  SelectRoomConfStateCallback* secondNotify = state->GetUICallback();
  // A release must compare before it clears. If it simply set the state's callback to null, the
  // newer adaptor would go deaf here.
  a.reset();
  EXPECT_EQ(state->GetUICallback(), secondNotify);
  // A new adaptor gets the same state back.
  b.reset();
  // The first notify is not put back when the second goes; the state is left with none.
  EXPECT_EQ(state->GetUICallback(), nullptr);
  auto c = initWithUICallback<SelectRoomStateAdaptor>(first);
  // The state belongs to the controller and not to an adaptor, so it is the same object after both
  // earlier adaptors have gone.
  EXPECT_EQ(Get<SelectRoomConfState>(CONF_STATE_SELECT_ROOM), state);
}

TEST_F(StateAdaptors, AReleasedAdaptorsNotifyIsNeverCalledAgain) {
  auto window = std::make_shared<Window>("w");
  auto adaptor = initWithUICallback<SelectRoomStateAdaptor>(window);
  auto* state = Get<SelectRoomConfState>(CONF_STATE_SELECT_ROOM);
  ASSERT_NE(state->GetUICallback(), nullptr);
  adaptor.reset();
  // Every callback the state and its action make: none may reach the freed notify.
  EXPECT_EQ(state->GetUICallback(), nullptr);
  // The state is driven by events and then by direct calls, and the loop is run dry afterwards, so
  // a callback that was only queued would come out as well.
  for (uint64_t code : {CSE_START_SELECT_ROOM, CSE_SELECTED_ROOM, CSE_CANCEL}) Deliver(code);
  state->StartSelectRoom();
  state->SelectedRoom();
  state->CancelSelectRoom();
  platform::ProcessMainLoop().RunUntilIdle();
  // `window` is still alive, so an empty list means that no call was made, not merely that the
  // weak delegate had expired.
  EXPECT_TRUE(window->calls.empty());
}

TEST_F(StateAdaptors, ReleasedSwitchAdaptorsTakeTheirNotifyBack) {
  // A null delegate does not stop registration: the states hold a notify, and a result sent to it
  // reaches nobody.
  auto group = initWithUICallback<SwitchGroupRoomStateAdaptor>(nullptr);
  auto main = initWithUICallback<SwitchMainRoomStateAdaptor>(nullptr);
  auto* groupState = Get<SwitchGroupConfState>(CONF_STATE_SWITCH_GROUP);
  auto* mainState = Get<SwitchMainConfState>(CONF_STATE_SWITCH_MAIN);
  ASSERT_NE(groupState->GetUICallback(), nullptr);
  ASSERT_NE(mainState->GetUICallback(), nullptr);
  groupState->GetUICallback()->OnActionResult(0);
  group.reset();
  main.reset();
  EXPECT_EQ(groupState->GetUICallback(), nullptr);
  EXPECT_EQ(mainState->GetUICallback(), nullptr);
  // With the notifies gone, each of these events has to find a null callback in its state rather
  // than an old pointer.
  for (uint64_t code : {CSE_SWITCH_GROUP, CSE_STARTUP_SUCCESS, CSE_SWITCH_GROUP_SUCCESS, CSE_SWITCH_MAIN}) Deliver(code);
}

TEST_F(StateAdaptors, ANilDelegateHearsNothingAndBoolCallbacksAnswerNo) {
  auto window = std::make_shared<Window>("w");
  auto adaptor = initWithUICallback<SelectRoomStateAdaptor>(window);
  auto* state = Get<SelectRoomConfState>(CONF_STATE_SELECT_ROOM);
  // Only the delegate is emptied; the notify stays in the state, which is why the next line can
  // call through it.
  adaptor->setUICallback(nullptr);
  state->GetUICallback()->ResetRoomList();
  EXPECT_TRUE(window->calls.empty());

  // These two notifies stand alone, with no state or adaptor behind them, so only the forwarding
  // itself is tested.
  CLoginServerExNotify front;
  CLoginServerNotify login;
  front.delegate = window;
  login.delegate = window;
  EXPECT_TRUE(front.OnNotNeedUpdate());
  EXPECT_TRUE(login.OnNeedUpdate(true, "2.0", {"https://a"}));
  front.delegate.reset();
  login.delegate.reset();
  // With no delegate to ask, the answer is false; the same call gave true above, when the window
  // answered it.
  EXPECT_FALSE(front.OnNotNeedUpdate());
  EXPECT_FALSE(front.OnNeedUpdate(false, "", {}));
  EXPECT_FALSE(login.OnNotNeedUpdate());
  // A delegate that went away is the same as none.
  auto gone = std::make_shared<Window>("gone");
  front.delegate = gone;
  // `gone` was the only owner, so the window dies here. If the notify held it strongly, the next
  // call would still answer true.
  gone.reset();
  EXPECT_FALSE(front.OnNotNeedUpdate());
}

TEST_F(StateAdaptors, ArgumentsArriveConvertedEmptyListsAsArraysAndResultsWithTheirSign) {
  auto window = std::make_shared<Window>("w");
  CSelectRoomNotify select;
  CLoginServerExNotify front;
  CLoginServerNotify login;
  NoneStateNotify none;
  select.delegate = window;
  front.delegate = window;
  login.delegate = window;
  none.delegate = window;
  RoomInfo room;
  room.dwRoomID = 9;
  // An empty list must arrive as an array of count 0 and not as nil. The bool beside it has no
  // counterpart in the delegate's message.
  select.LoadRoomList({}, false);
  select.LoadRoomList({room, room}, true);
  front.OnLoadRoomList({}, false);
  select.OnActionResult(uint32_t(-1));
  // Read as signed 32 bits, 0x80004005 is 2147500037 - 4294967296 = -2147467259. Widened without
  // that step it would arrive as a positive number.
  front.OnActionResult(0x80004005u);
  front.OnLoadRoomFailed(-2);
  // An empty version is passed on as an empty string, which gives two commas in a row in the
  // expected text, where nil would have been written out.
  login.OnNeedUpdate(false, "", {});
  login.OnNeedUpdate(true, "3.1", {"u1", "u2"});
  none.EnterIntoLoginView(nullptr);
  EXPECT_EQ(window->calls, (std::vector<std::string>{
                               "w.LoadRoomList:0", "w.LoadRoomList:2", "w.OnLoadRoomList:0", "w.OnActionResult:-1",
                               "w.OnActionResult:-2147467259", "w.OnLoadRoomFailed:-2", "w.OnNeedUpdate:0,,0",
                               "w.OnNeedUpdate:1,3.1,2", "w.enterIntoLoginView"}));
}

TEST_F(StateAdaptors, TheLoginManagerNotifyReachesNobodyWithoutADelegate) {
  struct Manager final : NSObject, LoginManagerDelegate {
    std::string task;
    void OnTaskElapsed(const std::shared_ptr<NSMutableString>& text) override { task = text->utf8(); }
  };
  OCLoginManagerNotify notify;
  // Neither call has anyone to go to yet; they only have to return without touching a delegate.
  notify.OnTaskElapsed("nobody");
  notify.OnLoginCompleted(1);
  auto manager = std::make_shared<Manager>();
  notify.delegate = manager;
  notify.OnTaskElapsed("step");
  // A null text must arrive as an empty string, since the delegate dereferences it. The "step"
  // stored just before shows that the call was made and did overwrite it.
  notify.OnTaskElapsed(nullptr);
  EXPECT_EQ(manager->task, "");
  notify.OnTaskElapsed("step");
  EXPECT_EQ(manager->task, "step");
}

}  // namespace stateadaptors
