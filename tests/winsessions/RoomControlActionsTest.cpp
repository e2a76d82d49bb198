// The room's rights, control, chat, caption, roll-call, watermark and call actions over
// a meeting joined through the start-up road, against the fake front and room server:
// the commands they send and the observer calls the server's notices give.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "tests/winsessions/MeetingRoomKit.h"
#include "windows/client/meetingcore/ILockMeetingRoomAction.h"
#include "windows/client/meetingcore/IMeetingControlAction.h"
#include "windows/client/meetingcore/IMeetingManualRollCallAction.h"
#include "windows/client/meetingcore/IMeetingMessageAction.h"
#include "windows/client/meetingcore/IMeetingRollCallAction.h"
#include "windows/client/meetingcore/IMeetingSubtitleAction.h"
#include "windows/client/meetingcore/IMeetingUserControlAction.h"
#include "windows/client/meetingcore/IMeetingWaterMarkAction.h"
#include "windows/client/meetingcore/IRolePermissionAction.h"
#include "windows/client/meetingcore/ITerminalInviteAction.h"
#include "windows/client/meetingcore/RolePermissionEngine.h"

namespace sessiontest {
namespace controlactions {
namespace {

using meetingcore::PermissionItem;

// The same value as {01234567-89AB-CDEF-0123-456789ABCDEF} in the XML below. The first three
// groups are numbers, and the last two groups are the eight bytes in order, so both spellings must
// change together.
constexpr GUID kRollCall = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
// The notices below and AddPeer write this id as a literal 21.
constexpr uint32_t kPeer = 21;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// A signed 64-bit parameter keeps -1 readable and also takes flags, sizes and the plain enums used
// by the recorder.
std::string N(int64_t value) { return std::to_string(value); }
// Copies character by character without any conversion, which is right for ASCII only; the texts
// used in this file stay within that.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Every observer call of the actions, one line each, on the pump's thread.
struct ActionRecorder : meetingcore::IRolePermissionNotify,
                        meetingcore::IMeetingControlNotify,
                        meetingcore::ILockMeetingRoomNotify,
                        meetingcore::IMeetingUserControlNotify,
                        meetingcore::IMeetingMessageNotify,
                        meetingcore::IMeetingSubtitleNotify,
                        meetingcore::IMeetingRollCallNotify,
                        meetingcore::IMeetingWaterMarkNotify,
                        meetingcore::ITerminalInviteNotify,
                        meetingcore::IMeetingManualRollCallNotify {
  void OnRolePermissionNotify(const std::wstring& role, const std::wstring& name, uint32_t index,
                              bool enabled) override {
    Add("Role(" + Narrow(role) + "," + Narrow(name) + "," + N(index) + "," + N(enabled) + ")");
  }
  void OnLocalPermissionChanged(const std::wstring& name, uint32_t index, uint32_t state) override {
    Add("Local(" + Narrow(name) + "," + N(index) + "," + N(state) + ")");
  }
  void OnUserPermissionNotify(uint32_t user, const std::wstring& name, uint32_t index,
                              meetingcore::PermissionState state) override {
    Add("User(" + N(user) + "," + Narrow(name) + "," + N(index) + "," + N(state) + ")");
  }
  void OnSilentNotify(uint32_t src) override { Add("Silent(" + N(src) + ")"); }
  void OnKnockUserNotify(uint32_t user, const std::wstring& display, const std::wstring& nick, int online) override {
    Add("Knock(" + N(user) + "," + Narrow(display) + "," + Narrow(nick) + "," + N(online) + ")");
  }
  // The last flag comes first, then type:id:name:parent for each department, as in
  // "Depts(0,2:d2:Sales:d1)". An end notice without departments gives "Depts(1)".
  void OnDeptListRep(const std::list<meetingcore::DeptNodeInfo>& nodes, int last) override {
    std::string text = "Depts(" + N(last);
    for (const auto& node : nodes)
      text += "," + N(node.nNodeType) + ":" + Narrow(node.strNodeID) + ":" + Narrow(node.strNodeName) + ":" +
              Narrow(node.strParentNodeID);
    Add(text + ")");
  }
  void OnUserKicked(uint32_t kickId) override { Add("Kicked(" + N(kickId) + ")"); }
  void OnReqChairRightRet(int result, uint8_t state) override { Add("Chair(" + N(result) + "," + N(state) + ")"); }
  void OnSysMsg(const meetingcore::SystemMsg& m) override {
    Add("Sys(" + N(m.nType) + "," + N(m.nID) + "," + Narrow(m.strText) + ")");
  }
  // The cast makes an absent checker readable: it arrives as 4294967295 and is printed as -1.
  void OnChatMsgCheck(uint32_t serial, uint32_t checker, int result) override {
    Add("Check(" + N(serial) + "," + N(int32_t(checker)) + "," + N(result) + ")");
  }
  void OnSubtitle(const meetingcore::MeetingSubtitle& c) override {
    Add("Subtitle(" + N(c.nType) + "," + N(c.nAlignment) + "," + N(c.nDuration) + "," + Narrow(c.strContent) + ")");
  }
  void OnSubtitleClose() override { Add("SubtitleClose()"); }
  // Prints whether the GUID equals kRollCall, 1 or 0, instead of the GUID itself. A 0 in a failure
  // message means that it was parsed wrongly.
  void OnStopQuickRollCall(uint32_t src, const GUID& guid) override {
    Add("RollCallStop(" + N(src) + "," + N(guid == kRollCall) + ")");
  }
  void OnAckQuickRollCall(uint32_t src, uint32_t dst, const GUID& guid) override {
    Add("RollCallAck(" + N(src) + "," + N(dst) + "," + N(guid == kRollCall) + ")");
  }
  void OnWaterMarkAbilityAck(uint32_t src) override { Add("WaterMarkAck(" + N(src) + ")"); }
  // Reports a single callee and shows its number; OnCallUserRsp below gets a list and shows only
  // how many there are.
  void OnCallUserListRsp(meetingcore::CallInfo::CallType type, int32_t result,
                         const meetingcore::CallInfo& callee) override {
    Add("CallListRsp(" + N(type) + "," + N(result) + "," + Narrow(callee.strCalleeNum) + ")");
  }
  void OnStartQuickRollCall(uint32_t src, const GUID& guid, uint32_t duration) override {
    Add("RollCall(" + N(src) + "," + N(guid == kRollCall) + "," + N(duration) + ")");
  }
  void OnQueryWaterMarkAbility(uint32_t src) override { Add("WaterMarkQuery(" + N(src) + ")"); }
  void OnWaterMarkState(int state, int timer) override { Add("WaterMark(" + N(state) + "," + N(timer) + ")"); }
  void OnCallUserRsp(meetingcore::CallInfo::CallType type, int32_t result,
                     const std::list<meetingcore::CallInfo>& callees) override {
    Add("CallRsp(" + N(type) + "," + N(result) + "," + N(callees.size()) + ")");
  }
  void OnCallState(meetingcore::CallInfo::CallType type, int32_t state, int32_t cause,
                   const std::wstring& number) override {
    Add("CallState(" + N(type) + "," + N(state) + "," + N(cause) + "," + Narrow(number) + ")");
  }
  void OnManualRollCall(uint32_t src, const GUID& guid, meetingcore::ManualRollCallType type) override {
    Add("Manual(" + N(src) + "," + N(guid == kRollCall) + "," + N(type) + ")");
  }

  // Compared whole by the tests, so an extra call or a different order fails too. Tests clear it
  // between notices.
  std::vector<std::string> calls;

 private:
  void Add(std::string call) { calls.push_back(std::move(call)); }
};

// A joined meeting with the actions under test looked up and a single recorder attached to them.
// Tests call an action and inspect the commands the server got, or inject a notice and inspect
// what the recorder and the room's observer saw.
class RoomControlActions : public JoinedRoom {
 protected:
  void SetUp() override {
    JoinedRoom::SetUp();
    // An ASSERT that fails inside the base SetUp returns only from that function. Without this
    // check the lookups below would go on with a room that may not be there.
    if (HasFatalFailure()) return;
    // The numbers are the room's action indexes and belong to the interface in the same line. They
    // aren't in ascending order here: the lock action is 4 and the user control action 3.
    rights = Get<meetingcore::IRolePermissionAction>(1);
    control = Get<meetingcore::IMeetingControlAction>(2);
    lock = Get<meetingcore::ILockMeetingRoomAction>(4);
    userControl = Get<meetingcore::IMeetingUserControlAction>(3);
    subtitle = Get<meetingcore::IMeetingSubtitleAction>(5);
    waterMark = Get<meetingcore::IMeetingWaterMarkAction>(6);
    rollCall = Get<meetingcore::IMeetingRollCallAction>(7);
    manualRollCall = Get<meetingcore::IMeetingManualRollCallAction>(8);
    message = Get<meetingcore::IMeetingMessageAction>(9);
    invite = Get<meetingcore::ITerminalInviteAction>(20);
  }
  // Fetches an action and attaches the recorder. The dynamic_cast turns a wrong index into a null
  // pointer and a reported index instead of a pointer of the wrong type. ASSERT can't be used
  // because the function returns a value, so a failure is recorded and the null goes back to the
  // caller.
  template <class Action>
  Action* Get(int index) {
    auto* action = dynamic_cast<Action*>(room->GetAction(index));
    EXPECT_NE(action, nullptr) << index;
    // The recorder implements a notify interface for each of these actions, and the call converts
    // it to the one this action expects.
    if (action) action->AddNotify(&calls);
    return action;
  }
  // The room's observers see the notice's marker once everything before it was handled.
  void Notice(const std::string& xml) { InjectAndSettle(xml); }
  // A participant the room knows, so that its user-to-user messages are taken.
  void AddPeer() {
    Notice(R"(<cmd id="6602"><User><UserID val="21"/><UserLevel val="0"/><DisplayName val="u21"/><Role val="attendee"/><DataState val="0"/><VNCState val="0"/><TerminalType val="1"/></User></cmd>)");
  }
  // Sends one more command and waits for it: every command before it has arrived too.
  size_t SentAfterMarker(int32_t id) {
    // QueryDeptInfo goes out as 6528. Counting those first and waiting for one more lets a test
    // use the marker repeatedly. A test that expects nothing to be sent needs it: looking at once
    // could find zero only because the command was still on its way.
    const size_t before = Sent(6528).size();
    EXPECT_TRUE(userControl->QueryDeptInfo());
    EXPECT_TRUE(WaitSent(6528, before + 1));
    return Sent(id).size();
  }

  ActionRecorder calls;
  // Borrowed from the room; the fixture doesn't delete them.
  meetingcore::IRolePermissionAction* rights = nullptr;
  meetingcore::IMeetingControlAction* control = nullptr;
  meetingcore::IMeetingUserControlAction* userControl = nullptr;
  meetingcore::ILockMeetingRoomAction* lock = nullptr;
  meetingcore::IMeetingSubtitleAction* subtitle = nullptr;
  meetingcore::IMeetingWaterMarkAction* waterMark = nullptr;
  meetingcore::IMeetingRollCallAction* rollCall = nullptr;
  meetingcore::IMeetingManualRollCallAction* manualRollCall = nullptr;
  meetingcore::IMeetingMessageAction* message = nullptr;
  meetingcore::ITerminalInviteAction* invite = nullptr;
};

// ---- rights ----

TEST_F(RoomControlActions, EachRoleEntryGoesOutAsItsOwnCommand) {
  // An entry is a permission index, a state and its roles. The middle one has two roles and
  // becomes one command with two RoleCode elements, so three entries make three commands, not
  // four. The expected texts pair 30 with CreateWhiteboard, 31 with MarkWhiteboard and 33 with
  // SaveWhiteboard.
  ASSERT_TRUE(rights->SetRolePermissionEntries({{30, 1, {L"speaker"}}, {31, 0, {L"attendee", L"guest"}},
                                                {33, 1, {L"host"}}}));
  // Waiting for all three makes the indexes 0 to 2 below valid.
  ASSERT_TRUE(WaitSent(6532, 3));
  const std::vector<std::string> sent = Sent(6532);
  EXPECT_EQ(sent[0], R"(<cmd id="6532"><RoleCode val="speaker" /><CreateWhiteboard val="1" /></cmd>)");
  EXPECT_EQ(sent[1],
            R"(<cmd id="6532"><RoleCode val="attendee" /><RoleCode val="guest" /><MarkWhiteboard val="0" /></cmd>)");
  EXPECT_EQ(sent[2], R"(<cmd id="6532"><RoleCode val="host" /><SaveWhiteboard val="1" /></cmd>)");
}

TEST_F(RoomControlActions, NothingGoesOutWithoutARoleOrForAnUnnamedPermission) {
  // Computed from the table's own size, so the index stays out of range when permissions are
  // added.
  const uint32_t beyond = meetingcore::RolePermissionEngine::GetPermissionTableSize() + 1;
  struct Case {
    const char* what;
    std::function<bool()> call;
  };
  // Calls that must be refused for a missing role or a bad index. The "items" and "entries" cases
  // start with a valid permission 30 followed by a bad index, which shows that one bad element
  // turns down the whole list instead of letting the good part out.
  const Case cases[] = {
      {"empty role", [&] { return rights->SetRolePermissionByName(L"ViewUserInfo", 1, L""); }},
      {"no role", [&] { return rights->SetRolePermissionByName(L"ViewUserInfo", 1, nullptr); }},
      {"no roles", [&] { return rights->SetRolePermissionSets({L"ViewUserInfo"}, {}, {}); }},
      {"index 0", [&] { return rights->SetRolePermissionByIndex(PermissionItem{0, 1}, L"speaker"); }},
      {"index beyond", [&] { return rights->SetRolePermissionByIndex(PermissionItem{beyond, 1}, L"speaker"); }},
      {"items", [&] { return rights->SetRolePermissionItems({{30, 1}, {0, 1}}, {L"speaker"}); }},
      {"entries", [&] { return rights->SetRolePermissionEntries({{30, 1, {L"speaker"}}, {beyond, 1, {L"host"}}}); }},
      {"user index 0", [&] { return rights->SetUserPermissionByIndex(PermissionItem{0, 1}, kPeer); }},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.call()) << c.what;
  // A false return alone wouldn't prove silence, so the marker command is sent and awaited before
  // counting. After it the 6535 commands can be counted directly.
  EXPECT_EQ(SentAfterMarker(6532), 0u);
  EXPECT_EQ(Sent(6535).size(), 0u);
}

TEST_F(RoomControlActions, QuestionsWaitForTheRoleTable) {
  // 9 is neither answer, so a 0 or 1 found later must have been written by the call.
  uint8_t held[2] = {9, 9};
  // Before the role table is there the question itself fails, which differs from a successful call
  // that answers 0.
  EXPECT_FALSE(rights->CheckRolePermissions({2, 12}, held, L"speaker"));
  EXPECT_FALSE(rights->RoleHasPermission(12, L"speaker"));
  InstallRoles();
  // The answers come back in the order asked: held[0] is for permission 2, which the speaker
  // lacks, and held[1] for 12, which it has. The array must have room for as many answers as there
  // are indexes.
  ASSERT_TRUE(rights->CheckRolePermissions({2, 12}, held, L"speaker"));
  EXPECT_EQ(held[0], 0);
  EXPECT_EQ(held[1], 1);
  EXPECT_TRUE(rights->RoleHasPermission(12, L"speaker"));
  // With the table present an empty question, a null result array and an unknown role are still
  // refused.
  EXPECT_FALSE(rights->CheckRolePermissions({}, held, L"speaker"));
  EXPECT_FALSE(rights->CheckRolePermissions({12}, nullptr, L"speaker"));
  EXPECT_FALSE(rights->CheckRolePermissions({12}, held, L"nobody"));
}

TEST_F(RoomControlActions, UserZeroIsTheLocalUser) {
  // The id 0 is replaced before sending: the command carries 5001, the local user's real id.
  ASSERT_TRUE(rights->SetUserPermissionByIndex(PermissionItem{31, 1}, 0));
  ASSERT_TRUE(WaitSent(6535));
  EXPECT_EQ(Sent(6535)[0], R"(<cmd id="6535"><UserID val="5001" /><MarkWhiteboard val="1" /></cmd>)");
}

TEST_F(RoomControlActions, RoleChangesReachTheLocalUserOnlyForItsOwnRole) {
  InstallRoles();
  // The attendee role isn't the local user's, so the observers hear of the role change but no
  // local change follows.
  Notice(R"(<cmd id="6632"><RoleCode val="attendee"/><SaveWhiteboard val="1"/></cmd>)");
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"Role(attendee,SaveWhiteboard,33,1)"}));
  calls.calls.clear();
  Notice(R"(<cmd id="6632"><RoleCode val="speaker"/><MarkWhiteboard val="1"/></cmd>)");
  // The local user is a speaker, so the same kind of notice gives two calls, the role's first and
  // the local one after it.
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"Role(speaker,MarkWhiteboard,31,1)", "Local(MarkWhiteboard,31,1)"}));
  // The notice also updates the stored table, not just the observers.
  EXPECT_TRUE(rights->RoleHasPermission(31, L"speaker"));
}

TEST_F(RoomControlActions, TheLocalUsersOwnStateReachesTheLocalChangeAndTheObservers) {
  InstallRoles();
  Notice(R"(<cmd id="6635"><UserID val="5001"/><MarkWhiteboard val="2"/></cmd>)");
  // For a user's own state the local change comes before the user call, the opposite order to a
  // role change. The state 2 is handed on as it came.
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"Local(MarkWhiteboard,31,2)", "User(5001,MarkWhiteboard,31,2)"}));
  calls.calls.clear();
  // Another user's state must not touch the local one, so a single call remains.
  Notice(R"(<cmd id="6635"><UserID val="21"/><MarkWhiteboard val="1"/></cmd>)");
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"User(21,MarkWhiteboard,31,1)"}));
}

TEST_F(RoomControlActions, OnlyAGrantedChairRightChangesTheLocalUser) {
  // A result other than 0 is a refusal. The observer still hears of it, with the result first and
  // then 2, the state that goes with chair right 3.
  Notice(R"(<cmd id="6611"><ChairRight val="3"/><Result val="5"/></cmd>)");
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"Chair(5,2)"}));
  // User(0) is the local user; the refusal must leave both its state and the room's observer
  // untouched.
  EXPECT_EQ(User(0).bManagerState, 0);
  EXPECT_FALSE(observer.Saw("OnUserState(256,5001)")) << observer.All();

  // The same right with result 0 does change the local user to state 2 and is announced to the
  // room's observer.
  Notice(R"(<cmd id="6611"><ChairRight val="3"/><Result val="0"/></cmd>)");
  EXPECT_EQ(User(0).bManagerState, 2);
  EXPECT_TRUE(observer.Saw("OnUserState(256,5001)")) << observer.All();
}

TEST_F(RoomControlActions, TheRoleTableStartsOnlyAStartedRoomAgain) {
  // This first table arrives before the meeting's start is marked as completed: it is taken in,
  // but no 6517 goes out and no start is announced.
  InstallRoles();
  EXPECT_TRUE(data->GetRolePermissionEngine()->IsInitCompleted());
  EXPECT_EQ(SentAfterMarker(6517), 0u);
  EXPECT_FALSE(observer.Saw("OnMeetingStarted(1)")) << observer.All();

  // Once the start is completed, the same table sends 6517 and announces the meeting's start. The
  // order of this call and the next is what the test is about.
  room->StartMeetingCompleted();
  InstallRoles();
  ASSERT_TRUE(WaitSent(6517));
  EXPECT_TRUE(observer.Saw("OnMeetingStarted(1)")) << observer.All();
}

// The password goes to the server as it is and only masked to the log.
TEST_F(RoomControlActions, TheChairPasswordIsMaskedInTheLog) {
  const std::string password = "s3cret-chair";
  ASSERT_TRUE(userControl->RequestChairRights(3, Wide(password)));
  ASSERT_TRUE(WaitSent(6511));
  EXPECT_EQ(Sent(6511)[0], R"(<cmd id="6511"><ChairRight val="3" /><ChairPwd val="s3cret-chair" /></cmd>)");
  // The log shows a star for each of the password's 12 characters, and the command is printed
  // exactly once.
  EXPECT_EQ(Log().CountContaining(R"(PrintXml:<cmd id="6511"><ChairRight val="3" /><ChairPwd val="************" /></cmd>.)"),
            1u);
  // Searches the log for the clear text anywhere, so another line that prints it would fail as
  // well.
  EXPECT_EQ(Log().CountContaining(password), 0u);
}

TEST_F(RoomControlActions, ControlCommandsCarryTheirFields) {
  struct Case {
    int32_t id;
    std::function<bool()> call;
    std::string sent;
  };
  // Each case has a command number of its own, so the last command sent under that number is the
  // one just made. MeetingSilent takes no argument; the 5001 in its command is filled in by the
  // action.
  const Case cases[] = {
      {6514, [&] { return control->MeetingSilent(); }, R"(<cmd id="6514"><SrcUserID val="5001" /></cmd>)"},
      {6503, [&] { return userControl->QueryOfflineUser(); }, R"(<cmd id="6503" />)"},
      {6506, [&] { return userControl->KickUser(kPeer); }, R"(<cmd id="6506"><UserID val="21" /></cmd>)"},
      {6504, [&] { return lock->DisallowKnockUser(33); }, R"(<cmd id="6504"><UserID val="33" /><Allow val="0" /></cmd>)"},
  };
  for (const Case& c : cases) {
    // Fatal, because back() below needs at least one command to have arrived.
    ASSERT_TRUE(c.call()) << c.sent;
    ASSERT_TRUE(WaitSent(c.id)) << c.sent;
    EXPECT_EQ(Sent(c.id).back(), c.sent);
  }
}

TEST_F(RoomControlActions, ControlAndUserControlNotices) {
  struct Case {
    std::string notice;
    std::vector<std::string> calls;
  };
  // The department notices show both forms: a list with last 0 and an end mark that gives last 1
  // without nodes. In the kick notice the reported user is KickID 21, not UserID 5001.
  const Case cases[] = {
      {R"(<cmd id="6614"><SrcUserID val="21"/></cmd>)", {"Silent(21)"}},
      {R"(<cmd id="6628"><Dept><DeptID val="d2"/><DeptName val="Sales"/><ParentDeptID val="d1"/></Dept><Dept><DeptID val="d3"/><DeptName val="Ops"/><ParentDeptID val="d1"/></Dept></cmd>)",
       {"Depts(0,2:d2:Sales:d1,2:d3:Ops:d1)"}},
      {R"(<cmd id="6628"><DeptEnd/></cmd>)", {"Depts(1)"}},
      {R"(<cmd id="6606"><KickID val="21"/><UserID val="5001"/></cmd>)", {"Kicked(21)"}},
      {R"(<cmd id="6604"><UserID val="33"/><DisplayName val="Knocker"/><NickName val="kn"/><Online val="1"/></cmd>)",
       {"Knock(33,Knocker,kn,1)"}},
  };
  for (const Case& c : cases) {
    // The recorder is emptied for each notice, so the comparison covers exactly the calls that
    // this notice caused.
    calls.calls.clear();
    Notice(c.notice);
    EXPECT_EQ(calls.calls, c.calls) << c.notice;
  }
}

// ---- chat, captions, roll calls, watermark ----

TEST_F(RoomControlActions, ChatCaptionRollCallWaterMarkAndCallNotices) {
  // User-to-user messages are taken from known users only. User 21 has to be added first, and the
  // case from the unknown user 99 expects no call.
  AddPeer();
  struct Case {
    std::string notice;
    // An empty list means that the notice must be ignored, which can be judged because Notice
    // returns only after everything injected was handled.
    std::vector<std::string> calls;
  };
  // Several cases pin down absent fields: a check without user and result gives -1 for both, and a
  // call state without a cause gives -1. A watermark state without a timer is ignored, as is room
  // data under message id 6751; 6750 with state 1 and timer 5 gives "WaterMark(1,5)". User-to-user
  // messages name their receiver as 5001, as 0 or in a list, and all three forms are accepted.
  const Case cases[] = {
      {R"(<cmd id="6629"><SerialNumber val="44"/></cmd>)", {"Check(44,-1,-1)"}},
      {R"(<cmd id="6629"><SerialNumber val="44"/><CheckUserID val="9"/><CheckResult val="1"/></cmd>)", {"Check(44,9,1)"}},
      {R"(<cmd id="6618"><ID val="3"/><Msg val="hi"/></cmd>)", {"Sys(1,3,hi)"}},
      {R"(<cmd id="6615"><Duration val="30"/><Data><Type val="1"/><Align val="2"/><FontColor val="255"/><FontSize val="12"/><Content val="cap"/></Data></cmd>)",
       {"Subtitle(1,2,30,cap)"}},
      {R"(<cmd id="6619"><DataItem><ItemID val="0"/><RoomData><msg id="6751"><WaterMarkState val="1"/><Timer val="5"/></msg></RoomData></DataItem></cmd>)",
       {}},
      {R"(<cmd id="6619"><DataItem><ItemID val="0"/><RoomData><msg id="6750"><WaterMarkState val="1"/></msg></RoomData></DataItem></cmd>)",
       {}},
      {R"(<cmd id="6619"><DataItem><ItemID val="0"/><RoomData><msg id="6750"><WaterMarkState val="1"/><Timer val="5"/></msg></RoomData></DataItem></cmd>)",
       {"WaterMark(1,5)"}},
      {R"(<cmd id="6700"><SrcUserID val="21"/><DstUserID val="5001"/><msg id="6721"><GUID val="{01234567-89AB-CDEF-0123-456789ABCDEF}"/><Duration val="60"/></msg></cmd>)",
       {"RollCall(21,1,60)"}},
      {R"(<cmd id="6650"/>)", {"SubtitleClose()"}},
      {R"(<cmd id="6700"><SrcUserID val="21"/><DstUserList><UserID val="5001"/></DstUserList><msg id="6722"><GUID val="{01234567-89AB-CDEF-0123-456789ABCDEF}"/></msg></cmd>)",
       {"RollCallStop(21,1)"}},
      {R"(<cmd id="6700"><SrcUserID val="21"/><DstUserID val="5001"/><msg id="6723"><GUID val="{01234567-89AB-CDEF-0123-456789ABCDEF}"/></msg></cmd>)",
       {"RollCallAck(21,5001,1)"}},
      {R"(<cmd id="6700"><SrcUserID val="21"/><DstUserID val="0"/><msg id="6748"/></cmd>)", {"WaterMarkQuery(21)"}},
      {R"(<cmd id="6700"><SrcUserID val="21"/><DstUserID val="5001"/><msg id="6749"><UserID val="21"/></msg></cmd>)",
       {"WaterMarkAck(21)"}},
      {R"(<cmd id="6700"><SrcUserID val="99"/><DstUserID val="0"/><msg id="6748"/></cmd>)", {}},
      {R"(<cmd id="6744"><CallType val="2"/><OprResult val="3"/><CalleeNum val="5550101"/></cmd>)",
       {"CallListRsp(2,3,5550101)"}},
      {R"(<cmd id="6700"><SrcUserID val="21"/><DstUserList><UserID val="5001"/></DstUserList><msg id="6724"><GUID val="{01234567-89AB-CDEF-0123-456789ABCDEF}"/><Type val="2"/></msg></cmd>)",
       {"Manual(21,1,2)"}},
      {R"(<cmd id="6742"><CallType val="2"/><OprResult val="0"/><ReqCallInfo><CalleeUserID val="0"/><CalleeNum val="5550100"/></ReqCallInfo></cmd>)",
       {"CallRsp(2,0,1)"}},
      {R"(<cmd id="6745"><CallType val="2"/><CallState val="802"/><CalleeNum val="5550100"/></cmd>)",
       {"CallState(2,802,-1,5550100)"}},
  };
  for (const Case& c : cases) {
    calls.calls.clear();
    Notice(c.notice);
    EXPECT_EQ(calls.calls, c.calls) << c.notice;
  }
}

TEST_F(RoomControlActions, CaptionRollCallAndWaterMarkCommands) {
  meetingcore::MeetingSubtitle caption;
  caption.nDuration = 10;
  caption.strContent = L"hello";
  // An empty receiver list isn't an error for a caption: it goes out with the single receiver 0,
  // as checked below.
  ASSERT_TRUE(subtitle->StartSubtitle({}, caption));
  ASSERT_TRUE(waterMark->QueryWaterMarkAbility(5001));
  // A roll call without users is refused, in contrast to the caption's empty list.
  EXPECT_FALSE(rollCall->StartQuickRollCall(5001, {}, kRollCall, 30));
  ASSERT_TRUE(WaitSent(6700));
  ASSERT_TRUE(WaitSent(6515));
  EXPECT_TRUE(Contains(Sent(6515)[0], R"(<DstUser><UserID val="0" /></DstUser>)")) << Sent(6515)[0];
  // The watermark question goes out from 5001 to receiver 0, the same form as the incoming one in
  // the notice test.
  EXPECT_EQ(Sent(6700)[0], R"(<cmd id="6700"><SrcUserID val="5001" /><DstUserID val="0" /><msg id="6748" /></cmd>)");
  // The one 6700 is the watermark question. The marker makes sure that a wrongly sent roll call,
  // which uses the same command number, would have arrived by now.
  EXPECT_EQ(SentAfterMarker(6700), 1u) << "the roll call without users went out";
}

// ---- calls ----

TEST_F(RoomControlActions, CallsAndTheManualRollCall) {
  // A callee with a user id, a number and bFlag2 set. In the command the 77 is replaced by 0 and
  // the number stays.
  meetingcore::CallInfo number;
  number.dwCalleeUserID = 77;
  number.strCalleeNum = L"5550100";
  number.bFlag2 = 1;
  // An empty list of callees is refused; the later check for exactly one 6741 confirms that it
  // sent nothing.
  EXPECT_FALSE(invite->CallUserReq(meetingcore::CallInfo::CallType(1), {}));
  ASSERT_TRUE(invite->CallUserReq(meetingcore::CallInfo::CallType(1), {number}));
  // The single user is wrapped in a receiver list with one entry, and the type 2 follows the GUID
  // in the message.
  ASSERT_TRUE(manualRollCall->StartManualRollCall(5001, kPeer, kRollCall, meetingcore::ManualRollCallType(2)));
  ASSERT_TRUE(WaitSent(6741));
  ASSERT_TRUE(WaitSent(6700));
  EXPECT_EQ(Sent(6741).size(), 1u);
  EXPECT_TRUE(Contains(Sent(6741)[0], R"(<CalleeUserID val="0" /><CalleeNum val="5550100" />)")) << Sent(6741)[0];
  EXPECT_EQ(Sent(6700)[0],
            R"(<cmd id="6700"><SrcUserID val="5001" /><DstUserList><UserID val="21" /></DstUserList><msg id="6724">)"
            R"(<GUID val="{01234567-89AB-CDEF-0123-456789ABCDEF}" /><Type val="2" /></msg></cmd>)");
}

}  // namespace
}  // namespace controlactions
}  // namespace sessiontest
