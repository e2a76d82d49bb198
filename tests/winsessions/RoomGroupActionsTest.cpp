// The room's group-room, transfer, vote, camera, virtual-device and mixing actions over a
// meeting joined through the start-up road, against the fake front and room server: the
// commands they send, the notices and user-to-user messages that reach their observers,
// and the main meeting's notices as a group room of it handles them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/winsessions/MeetingRoomKit.h"
#include "tests/winsessions/RoomActionCalls.h"
#include "windows/client/meetingcore/AVMixConfigAction.h"
#include "windows/client/meetingcore/GroupMeetingAction.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/meetingcore/PTZCameraControlAction.h"
#include "windows/client/meetingcore/SessionEventProcess.h"
#include "windows/client/meetingcore/TransferRoomAction.h"
#include "windows/client/meetingcore/VirtualVideoDeviceAction.h"
#include "windows/client/meetingcore/VoteShareAction.h"

namespace sessiontest {
namespace {

using meetingcore::MeetingRoom;
namespace mc = meetingcore;

// The injected XML and the expected call texts spell this id out as a literal 61, so a new value
// here has to be carried into those strings too.
constexpr uint32_t kPeerUser = 61;

using ActionCalls = RoomActionCalls;
// Takes a 64-bit unsigned value so that user ids, flags and message ids share one helper; a
// negative int would come out as a huge positive number.
std::string Num(uint64_t value) { return std::to_string(value); }
// A plain substring test, so spacing counts: the commands the client writes end a tag with a space
// before the slash, while the XML injected by these tests does not.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A participant as the room server announces it in a 6602.
std::string PeerXml(uint32_t id, const std::string& role = "attendee", const std::string& extra = "",
                    int terminalType = 1) {
  // The extra text goes in unescaped just before the closing tag, so it must be well-formed child
  // elements such as a Video block.
  return R"(<User><UserID val=")" + Num(id) + R"("/><UserLevel val="0"/><DisplayName val="u)" + Num(id) +
         R"("/><Role val=")" + role + R"("/><DataState val="0"/><VNCState val="0"/><TerminalType val=")" +
         std::to_string(terminalType) + R"("/>)" + extra + "</User>";
}

// A user-to-user message from the peer to the local user.
std::string FromPeer(const std::string& msg) {
  // The sub-message is inserted as raw XML. Handlers take the sender from this envelope, so a test
  // that needs another sender has to write its own 6700.
  return R"(<cmd id="6700"><SrcUserID val=")" + Num(kPeerUser) + R"("/><DstUserID val="5001"/>)" + msg + "</cmd>";
}

// Fixture over a joined meeting: it holds six of the room's actions, with one recorder listening
// to them all, and a second participant whose messages the tests inject.
class RoomActions : public RoomNotices {
 protected:
  void SetUp() override {
    RoomNotices::SetUp();
    // A fatal assertion in the base only returns from the base's own SetUp, so without this check
    // the code below would go on with a half-built fixture.
    if (HasFatalFailure()) return;
    // The number selects the action and the cast checks its kind: a number that belongs to another
    // interface gives null, which the assertion after the casts catches before any pointer is
    // used.
    group = dynamic_cast<mc::IGroupMeetingAction*>(room->GetAction(21));
    transfer = dynamic_cast<mc::ITransferUserAction*>(room->GetAction(24));
    vote = dynamic_cast<mc::IMeetingVoteShareAction*>(room->GetAction(14));
    camera = dynamic_cast<mc::IMeetingPTZCameraControlAction*>(room->GetAction(17));
    device = dynamic_cast<mc::IVirtualVideoDeviceAction*>(room->GetAction(18));
    mix = dynamic_cast<mc::IMeetingAVMixConfigAction*>(room->GetAction(19));
    ASSERT_TRUE(group && transfer && vote && camera && device && mix);
    // The same recorder goes to all six actions, so calls.calls is one sequence and a test can
    // check the order of callbacks across different actions.
    group->AddNotify(&calls);
    transfer->AddNotify(&calls);
    vote->AddNotify(&calls);
    camera->AddNotify(&calls);
    device->AddNotify(&calls);
    mix->AddNotify(&calls);
    // The peer has to be a known participant before it sends anything, because messages from a
    // user the room does not know are dropped. The tests compare calls.calls exactly, so this
    // announcement must add no entry there.
    InjectAndSettle("<cmd id=\"6602\">" + PeerXml(kPeerUser) + "</cmd>");
  }
  // The user-to-user commands the server received whose sub-message is msgId.
  std::vector<std::string> SentUserMsg(int msgId, size_t count = 1) {
    // The closing quote is part of the marker, so a shorter id cannot match the start of a longer
    // one.
    const std::string marker = "<msg id=\"" + Num(msgId) + "\"";
    std::vector<std::string> found;
    // Commands arrive asynchronously, so this polls up to 500 times and stops early once count
    // matches are there. On a timeout it returns what it has, possibly nothing, so callers check
    // the size before indexing.
    for (int slice = 0; slice < 500 && found.size() < count; ++slice) {
      // Each pass reads the whole list of received commands again; without the clear, a message
      // seen in one pass would be counted twice in the next.
      found.clear();
      for (const std::string& text : Sent(6700))
        if (Has(text, marker)) found.push_back(text);
      // The predicate is never true, so the pump runs for its full slice and lets pending traffic
      // through before the next look.
      if (found.size() < count) Pump([] { return false; }, 20);
    }
    return found;
  }

  // The peer becomes the chairman, whose role may transfer users; attendees may not.
  void GiveThePeerTheTransferRight() {
    // The role table comes first, then the peer is announced again under the new role. The
    // attendee role is listed without TransferUser, which is what the test of a refused order
    // relies on.
    InjectAndSettle(R"(<cmd id="6631"><RoleEnd/><Role><RoleCode val="chairman"/><Permissions><TransferUser val="1"/>)"
                    R"(</Permissions></Role><Role><RoleCode val="attendee"/><Permissions><AudioCanBeBroadcasted val="1"/>)"
                    R"(</Permissions></Role></cmd>)");
    // A second 6602 for a user already in the room; what it changes for the tests is the role,
    // from attendee to chairman.
    InjectAndSettle("<cmd id=\"6602\">" + PeerXml(kPeerUser, "chairman") + "</cmd>");
  }

  // These six pointers are borrowed from the room in SetUp and are not deleted here.
  mc::IGroupMeetingAction* group = nullptr;
  mc::ITransferUserAction* transfer = nullptr;
  mc::IMeetingVoteShareAction* vote = nullptr;
  mc::IMeetingPTZCameraControlAction* camera = nullptr;
  mc::IVirtualVideoDeviceAction* device = nullptr;
  mc::IMeetingAVMixConfigAction* mix = nullptr;
  ActionCalls calls;
};

// ---- votes ----

TEST_F(RoomActions, VoteCommandsCarryWhatEachStepSays) {
  // The ballot has Remem set to 1. Starting a vote passes that on, while broadcasting the results
  // writes 0 whatever the ballot says, and the first two rows pin this difference.
  const mc::VoteInfo ballot = LunchBallot();
  struct Case {
    const char* name;
    std::function<bool()> send;
    int msgId;
    std::vector<std::string> present, absent;
  };
  // Each row sends one command and lists text that must and must not appear in it. The row for
  // giving up passes choices on purpose, to show that they are left out when the give-up flag is
  // 1. Both count tags are listed as absent in the first row because the pattern for Count, with
  // its opening bracket, does not match UserCount.
  const Case cases[] = {
      {"start keeps Remem", [&] { return vote->StartVote(5001, {kPeerUser, 62}, ballot); }, 6739,
       {R"(<DstUserList><UserID val="61" /><UserID val="62" /></DstUserList>)", R"(<Remem val="1" />)",
        R"(<Opt><Text val="north" /></Opt>)"},
       {"<Count", "<UserCount"}},
      {"results write Remem 0", [&] { return vote->BroadVoteResult(5001, {kPeerUser}, ballot); }, 6742,
       {R"(<Remem val="0" />)", R"(<UserCount val="3" />)", R"(<Voted val="2" />)", R"(<Giveup val="1" />)",
        R"(<Text val="north" /><Count val="2" />)"},
       {R"(<Remem val="1" />)"}},
      {"an empty receiver list", [&] { return vote->StartVote(5001, {}, ballot); }, 6739, {"<DstUserList />"}, {}},
      {"giving up sends no choice", [&] { return vote->SendVoteResult(5001, kPeerUser, 7, 1, {{1, {2, 3}}}); }, 6743,
       {R"(<msg id="6743"><ID val="7" /><Giveup val="1" /></msg>)"}, {"<Ret"}},
      {"choices", [&] { return vote->SendVoteResult(5001, kPeerUser, 8, 0, {{1, {2, 3}}}); }, 6743,
       {R"(<Ret><Item val="1" /><Sel val="2" /><Sel val="3" /></Ret>)"}, {}},
      {"stop goes to user 0", [&] { return vote->StopVote(5001, 7); }, 6740,
       {R"(<DstUserID val="0" /><msg id="6740"><ID val="7" /></msg>)"}, {}},
      {"close goes to user 0", [&] { return vote->CloseVote(5001, 7); }, 6741,
       {R"(<DstUserID val="0" /><msg id="6741"><ID val="7" /></msg>)"}, {}},
  };
  // Some message ids are sent by more than one row, so each has its own counter and a row reads
  // its own message, not an earlier one. The row "choices" is the second 6743: answer is 1 by
  // then, so it waits for two messages and reads sent[1]. Stop and close occur once each and use
  // index 0.
  size_t start = 0, brd = 0, answer = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.send());
    const size_t index = c.msgId == 6739 ? start++ : c.msgId == 6742 ? brd++ : c.msgId == 6743 ? answer++ : 0;
    const auto sent = SentUserMsg(c.msgId, index + 1);
    // SentUserMsg may give up with fewer messages than asked for, so the size is checked before
    // sent[index] is read.
    ASSERT_GT(sent.size(), index) << CommandIds();
    for (const std::string& part : c.present) EXPECT_TRUE(Has(sent[index], part)) << sent[index];
    for (const std::string& part : c.absent) EXPECT_FALSE(Has(sent[index], part)) << sent[index];
  }
}

TEST_F(RoomActions, VoteMessagesReachTheObserversOnlyFromParticipants) {
  // Shared by the start notice and the result notice; the result appends its totals after the same
  // ballot fields.
  const std::string ballot = R"(<ID val="7"/><Creator val="61"/><Name val="Lunch"/><Desc val="d"/><Dura val="60"/>)"
                             R"(<Remem val="0"/><Item><Type val="1"/><Cont val="Place"/><Opt><Text val="north"/>)"
                             R"(<Count val="2"/></Opt></Item>)";
  InjectAndSettle(FromPeer(R"(<msg id="6739">)" + ballot + "</msg>"));
  InjectAndSettle(FromPeer(R"(<msg id="6740"><ID val="7"/></msg>)"));
  InjectAndSettle(FromPeer(R"(<msg id="6741"><ID val="7"/></msg>)"));
  InjectAndSettle(FromPeer(R"(<msg id="6742">)" + ballot + R"(<UserCount val="3"/><Voted val="2"/><Giveup val="1"/></msg>)"));
  InjectAndSettle(FromPeer(R"(<msg id="6743"><ID val="7"/><Giveup val="0"/><Ret><Item val="1"/><Sel val="1"/></Ret></msg>)"));
  // User 99 was never announced in a 6602. Vote id 8 differs from the others, so if this message
  // were let through it would show up as an extra stop call.
  InjectAndSettle(R"(<cmd id="6700"><SrcUserID val="99"/><DstUserID val="5001"/><msg id="6740"><ID val="8"/></msg></cmd>)");
  // Comparing the whole list checks the order and also that the message from user 99 left no
  // entry.
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"StartVote(61,7,Lunch,1)", "StopVote(61,7)", "CloseVote(61,7)",
                                                   "VoteResult(61,7,2)", "RecvVoteResult(61,7,0,1)"}));
}

// ---- cameras, virtual device, mixing ----

TEST_F(RoomActions, CameraDeviceAndMixCommands) {
  // Only these four fields are set, with distinct values; the settings row looks for the baud rate
  // in the command.
  mc::RemotePTZCameraParam ptz;
  ptz.dwMediaID = 1;
  ptz.strName = L"Dome";
  ptz.nBaudRate = 9600;
  ptz.nAddrCode = 2;
  // The first member is written as EncoderID and the second as FecType, so {3, 1} appears as
  // FecType 1 followed by EncoderID 3.
  mc::AudioMixParam audio{3, 1};
  mc::VideoMixParam video{1280, 720, 25, 2048, 4, 1, 30, 50};
  struct Case {
    const char* name;
    std::function<bool()> send;
    int command, msgId;
    std::string expected;
  };
  // A msgId of 0 marks a command that is sent on its own and not wrapped in a 6700. The camera row
  // uses 255 and 200 because a signed byte would print them as -1 and -56.
  const Case cases[] = {
      {"camera bytes stay unsigned", [&] { return camera->ControlCamera(5001, kPeerUser, 255, 200); }, 6700, 6702,
       R"(<msg id="6702"><cmd val="255" /><ID val="200" /></msg>)"},
      {"query carries nothing", [&] { return camera->QueryCameraParam(5001, kPeerUser); }, 6700, 6708,
       R"(<SrcUserID val="5001" /><DstUserID val="61" /><msg id="6708" />)"},
      {"settings", [&] { return camera->SetCameraParam(5001, kPeerUser, ptz); }, 6700, 6710, R"(<BaudRate val="9600" />)"},
      {"camera list", [&] { return camera->SendCameraParam(5001, kPeerUser, {ptz, ptz}); }, 6700, 6709, "<ParamItem>"},
      {"virtual device", [&] { return device->SetVirtualVideoDev(5001, kPeerUser, 3); }, 6700, 6707,
       R"(<msg id="6707"><VVDev val="3" /></msg>)"},
      {"mix query is bare", [&] { return mix->QueryAVMixParam(); }, 6520, 0, R"(<cmd id="6520" />)"},
      {"mix settings", [&] { return mix->SetAVMixParam(true, audio, video); }, 6521, 0,
       R"(<EnableDefault val="1" /><Audio><FecType val="1" /><EncoderID val="3" /></Audio>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.send());
    std::string text;
    // User-to-user messages all share command id 6700, so they are found by their inner id; the
    // mixing commands have ids of their own and can be awaited directly.
    if (c.command == 6700) {
      const auto sent = SentUserMsg(c.msgId);
      ASSERT_FALSE(sent.empty()) << CommandIds();
      text = sent.back();
    } else {
      ASSERT_TRUE(WaitSent(c.command)) << CommandIds();
      text = Sent(c.command).back();
    }
    EXPECT_TRUE(Has(text, c.expected)) << text;
  }
}

TEST_F(RoomActions, CameraDeviceAndMixNoticesReachTheirObservers) {
  // The 6709 list wraps each copy of these fields in a ParamItem, and two copies give the count of
  // 2 in the expected call. The 6710 carries the same fields directly under the message.
  const std::string item = R"(<Name val="Dome"/><MediaID val="1"/><DevIndex val="0"/><Type val="1"/><Port val="2"/>)"
                           R"(<BaudRate val="9600"/><AddrCode val="3"/>)";
  // The value 200 must arrive as 200 and not as a negative byte, the receiving half of the check
  // made on the sent commands.
  InjectAndSettle(FromPeer(R"(<msg id="6702"><cmd val="200"/><ID val="2"/></msg>)"));
  InjectAndSettle(FromPeer(R"(<msg id="6708"/>)"));
  InjectAndSettle(FromPeer(R"(<msg id="6709"><ParamItem>)" + item + "</ParamItem><ParamItem>" + item +
                           "</ParamItem></msg>"));
  InjectAndSettle(FromPeer(R"(<msg id="6710">)" + item + "</msg>"));
  InjectAndSettle(FromPeer(R"(<msg id="6707"><VVDev val="4"/></msg>)"));
  InjectAndSettle(R"(<cmd id="6620"><EnableDefault val="0"/><Audio><FecType val="1"/><EncoderID val="3"/></Audio>)"
                  R"(<Video><Width val="1280"/><Height val="720"/><FrameRate val="25"/><Bitrate val="2048"/>)"
                  R"(<EncoderID val="4"/><EncoderMode val="1"/><VBRQuality val="30"/><KeyFrameInterval val="50"/>)"
                  R"(</Video></cmd>)");
  // This notice carries nothing but a FecType, and it must not reach the observer: the expected
  // list ends with the single call made for the full 6620 before it.
  InjectAndSettle(R"(<cmd id="6620"><Audio><FecType val="9"/></Audio></cmd>)");
  EXPECT_EQ(calls.calls,
            (std::vector<std::string>{"ControlCamera(61,200,2)", "QueryCameraParam(61)", "RecvCameraParam(61,2)",
                                      "SetCameraParam(61,Dome,9600)", "SetVirtualVideoDev(61,4)",
                                      "AVMixParam(1,3,1280x720,50)"}));
}

// ---- transfer ----

TEST_F(RoomActions, TransferOrderAndResultBothWays) {
  // The five values are the sender, the user to move, the target room, its invite code and the
  // type; the first two become the envelope's source and destination.
  ASSERT_TRUE(transfer->TransferUserToOtherRoom(mc::TransferUserParam{5001, kPeerUser, 900, 1234, 2}));
  auto order = SentUserMsg(6758);
  ASSERT_FALSE(order.empty()) << CommandIds();
  EXPECT_TRUE(Has(order[0], R"(<SrcUserID val="5001" /><DstUserID val="61" /><msg id="6758">)")) << order[0];
  EXPECT_TRUE(Has(order[0], R"(<RoomID val="900" /><DstInviteCode val="1234" /><Type val="2" />)")) << order[0];
  // The answering user's id is written twice, as the envelope's source and again as UserID inside
  // the message, so 5001 is expected in both places.
  ASSERT_TRUE(transfer->SendTransferUserResult(5001, kPeerUser, 4));
  auto result = SentUserMsg(6759);
  ASSERT_FALSE(result.empty()) << CommandIds();
  EXPECT_TRUE(Has(result[0], R"(<SrcUserID val="5001" /><DstUserID val="61" /><msg id="6759">)"
                                  R"(<UserID val="5001" /><RetCode val="4" /></msg>)"))
      << result[0];

  // Has to come before the incoming order, since an order from a participant without the right
  // never reaches the observers.
  GiveThePeerTheTransferRight();
  InjectAndSettle(FromPeer(R"(<msg id="6758"><SrcUserID val="61"/><UserID val="5001"/><RoomID val="900"/>)"
                           R"(<DstInviteCode val="77"/><Type val="1"/></msg>)"));
  InjectAndSettle(FromPeer(R"(<msg id="6759"><UserID val="61"/><RetCode val="5"/></msg>)"));
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"TransferOrder(61,5001,900,77,1)", "TransferReply(61,5)"}));
}

// An order names the sender the server stamped on the 6700, whatever its sender wrote
// as the orderer; one from a participant who may not transfer users is dropped and
// logged, even when it names the chairman as its orderer.
TEST_F(RoomActions, ATransferOrderNamesItsTrueSenderAndNeedsTheRight) {
  GiveThePeerTheTransferRight();
  // User 77 joins with the default attendee role, which has no transfer right in the table just
  // sent.
  InjectAndSettle("<cmd id=\"6602\">" + PeerXml(77) + "</cmd>");
  // The inner SrcUserID names the chairman, 61, while the envelope below says 77. The right is
  // checked against the envelope, so the order is refused.
  const std::string order = R"(<msg id="6758"><SrcUserID val="61"/><UserID val="5001"/><RoomID val="900"/>)"
                            R"(<DstInviteCode val="5"/><Type val="1"/></msg>)";
  // Taken before the message is injected, so that a matching line logged earlier cannot satisfy
  // the wait below.
  const size_t linesBefore = sessiontest::Log().Size();
  InjectAndSettle(R"(<cmd id="6700"><SrcUserID val="77"/><DstUserID val="5001"/>)" + order + "</cmd>");
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(calls.calls.empty()) << "the forged order reached the observers: " << calls.calls.front();
  EXPECT_TRUE(sessiontest::Log().WaitForLine(
      linesBefore,
      [](const std::string& line) { return line.find("an order from user 77, who may not transfer users") != std::string::npos; },
      2000));
  // The chairman's own order, claiming another orderer, is told with the chairman's id.
  InjectAndSettle(FromPeer(R"(<msg id="6758"><SrcUserID val="99"/><UserID val="5001"/><RoomID val="900"/>)"
                           R"(<DstInviteCode val="5"/><Type val="1"/></msg>)"));
  // The message claimed 99 as its orderer, yet the call carries 61, the id from the envelope.
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"TransferOrder(61,5001,900,5,1)"}));
}

// ---- group rooms ----

TEST_F(RoomActions, GroupRoomCommandsAndNotices) {
  mc::GroupRoomInfo made;
  made.strTheme = L"Team A";
  made.nMaxUserCount = 5;
  made.mapUserRight = {{kPeerUser, 1}, {5001, 3}};
  ASSERT_TRUE(group->CreateGroupRoom({made}));
  ASSERT_TRUE(group->EnterGroupRoom(9001, {{kPeerUser, 2}}));
  ASSERT_TRUE(group->EnterMainRoom({kPeerUser, 62}));
  ASSERT_TRUE(group->CloseGroupRoom({9001}));
  // The waits name the commands of the last two calls, 6526 for EnterMainRoom and then 6525 for
  // CloseGroupRoom. The reads of 6523 and 6524 below have no wait of their own and rely on
  // commands arriving in the order they were sent.
  ASSERT_TRUE(WaitSent(6526) && WaitSent(6525)) << CommandIds();
  EXPECT_TRUE(Has(Sent(6523)[0], R"(<Theme val="Team A" /><MaxUserCount val="5" />)")) << Sent(6523)[0];
  EXPECT_TRUE(Has(Sent(6523)[0], R"(<ID val="61" /><Right val="1" />)")) << Sent(6523)[0];
  EXPECT_TRUE(Has(Sent(6524)[0], R"(<RoomID val="9001" />)")) << Sent(6524)[0];
  EXPECT_TRUE(Has(Sent(6526)[0], R"(<UserID val="61" /><UserID val="62" />)")) << Sent(6526)[0];
  EXPECT_TRUE(Has(Sent(6525)[0], R"(<RoomID val="9001" />)")) << Sent(6525)[0];

  InjectAndSettle(R"(<cmd id="6623"><RoomInfo><RoomID val="9001"/><Theme val="Team A"/></RoomInfo></cmd>)");
  InjectAndSettle(R"(<cmd id="6624"><SrcUserID val="61"/><Right val="2"/><RoomID val="9001"/>)"
                  R"(<RoomSrvNodeID val="node-9"/><Token val="tok"/><SrvAddr val="tcp:127.0.0.1:1"/></cmd>)");
  InjectAndSettle(R"(<cmd id="6626"><SrcUserID val="61"/></cmd>)");
  InjectAndSettle(R"(<cmd id="6625"><RoomID val="9001"/></cmd>)");
  // The order follows the injected notices: the return to the main room (6626) was sent before the
  // closing of the group room (6625).
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"GroupRoomInfo(9001,Team A)", "GroupRoomInvite(61,9001,2)",
                                                   "EnterMainRoom(61)", "GroupRoomClose(9001)"}));
}

// Without an open meeting session nothing goes out, and every operation says so.
TEST_F(RoomActions, EveryOperationBeforeTheSessionExistsAnswersFalse) {
  // Declared before the room that points to it, so it is destroyed after that room.
  mc::MeetingDataContainer bare;
  ASSERT_TRUE(bare.Init(AppPump(), nullptr));
  MeetingRoom idle(&bare);
  ASSERT_TRUE(idle.InitMeeting());
  auto* idleGroup = dynamic_cast<mc::IGroupMeetingAction*>(idle.GetAction(21));
  auto* idleTransfer = dynamic_cast<mc::ITransferUserAction*>(idle.GetAction(24));
  auto* idleVote = dynamic_cast<mc::IMeetingVoteShareAction*>(idle.GetAction(14));
  auto* idleCamera = dynamic_cast<mc::IMeetingPTZCameraControlAction*>(idle.GetAction(17));
  auto* idleDevice = dynamic_cast<mc::IVirtualVideoDeviceAction*>(idle.GetAction(18));
  auto* idleMix = dynamic_cast<mc::IMeetingAVMixConfigAction*>(idle.GetAction(19));
  ASSERT_TRUE(idleGroup && idleTransfer && idleVote && idleCamera && idleDevice && idleMix);
  // Calls such as StopVote(5001, 7) return true in the joined meeting with the same arguments, so
  // the false here comes from the missing session.
  EXPECT_FALSE(idleGroup->CreateGroupRoom({mc::GroupRoomInfo{}}));
  EXPECT_FALSE(idleGroup->EnterGroupRoom(9001, {{kPeerUser, 1}}));
  EXPECT_FALSE(idleGroup->EnterMainRoom({kPeerUser}));
  EXPECT_FALSE(idleGroup->CloseGroupRoom({9001}));
  EXPECT_FALSE(idleTransfer->TransferUserToOtherRoom(mc::TransferUserParam{5001, kPeerUser, 900, 1, 1}));
  EXPECT_FALSE(idleTransfer->SendTransferUserResult(5001, kPeerUser, 0));
  EXPECT_FALSE(idleVote->StartVote(5001, {kPeerUser}, LunchBallot()));
  EXPECT_FALSE(idleVote->StopVote(5001, 7));
  EXPECT_FALSE(idleVote->CloseVote(5001, 7));
  EXPECT_FALSE(idleVote->BroadVoteResult(5001, {kPeerUser}, LunchBallot()));
  EXPECT_FALSE(idleVote->SendVoteResult(5001, kPeerUser, 7, 0, {}));
  EXPECT_FALSE(idleCamera->ControlCamera(5001, kPeerUser, 1, 1));
  EXPECT_FALSE(idleCamera->QueryCameraParam(5001, kPeerUser));
  EXPECT_FALSE(idleCamera->SendCameraParam(5001, kPeerUser, {}));
  EXPECT_FALSE(idleCamera->SetCameraParam(5001, kPeerUser, {}));
  EXPECT_FALSE(idleDevice->SetVirtualVideoDev(5001, kPeerUser, 1));
  EXPECT_FALSE(idleMix->QueryAVMixParam());
  EXPECT_FALSE(idleMix->SetAVMixParam(true, {}, {}));
}

// A group room of the joined meeting (made, not yet switched to): the joined meeting is
// its main meeting, whose notices the test hands it as the main meeting's session would.
class MainMeetingNotices : public RoomActions {
 protected:
  void SetUp() override {
    RoomActions::SetUp();
    if (HasFatalFailure()) return;
    // "listener" may send audio but no video.
    InjectAndSettle(R"(<cmd id="6631"><RoleEnd/><Role><RoleCode val="speaker"/><Permissions>)"
                    R"(<VideoCanBeBroadcasted val="1"/></Permissions></Role><Role><RoleCode val="attendee"/>)"
                    R"(<Permissions><AudioCanBeBroadcasted val="1"/><VideoCanBeBroadcasted val="1"/></Permissions>)"
                    R"(</Role><Role><RoleCode val="listener"/><Permissions><AudioCanBeBroadcasted val="1"/>)"
                    R"(</Permissions></Role></cmd>)");
    // The joined meeting is passed as the parent. The later check on Parent() matters because the
    // handlers store users in the parent's tables, and the tests look for them there.
    ASSERT_TRUE(mc::KQApplication::GetInstance()->CreateMeeting(0, meeting, &groupMeeting));
    groupRoom = dynamic_cast<mc::MeetingApplication*>(groupMeeting)->Room();
    ASSERT_NE(groupRoom, nullptr);
    ASSERT_EQ(groupMeeting->GetDataContainer()->Parent(), data);
    ASSERT_TRUE(groupRoom->InitMeeting());
    auto* groupAction = dynamic_cast<mc::IGroupMeetingAction*>(groupRoom->GetAction(21));
    ASSERT_NE(groupAction, nullptr);
    // Main-meeting notices have their own observer list. A separate recorder keeps them apart from
    // calls, which listens to the joined room's own actions.
    groupAction->AddMainMeetingNotify(&mainCalls);
  }
  void TearDown() override {
    // Destroyed before the base tears down the joined meeting, because the group's container
    // refers to that meeting's container as its parent. The pointer is still null if SetUp stopped
    // early, as TearDown runs even then.
    if (groupMeeting) mc::KQApplication::GetInstance()->DestoryMeetingApplication(groupMeeting);
    RoomActions::TearDown();
  }
  // One notice of the main meeting's session, as its processor delivers it.
  void Main(const std::string& xml) {
    // The XML goes through the real reader, so the handler gets the same kind of parsed message as
    // in a running session.
    mc::MeetingServerEventProcess reader;
    Reply reply(xml);
    mc::SessionData message;
    ASSERT_TRUE(reader.Process(&reply.cmd, &message)) << xml;
    // The handler ignores messages whose session id is not the main meeting's, so an unstamped
    // message could be dropped without a trace.
    message.sessionId = data->MeetingServer().SessionId();
    // A direct call with no pumping afterwards: the tests check the results as soon as Main
    // returns.
    groupRoom->OnMainMeetingSessionEvent(MeetingRoom::kSessionData, &message);
  }

  // Created by KQApplication and given back to it in TearDown. The room below is borrowed from
  // this meeting and must not be used once the meeting is destroyed.
  mc::IMeetingApplication* groupMeeting = nullptr;
  MeetingRoom* groupRoom = nullptr;
  ActionCalls mainCalls;
};

TEST_F(MainMeetingNotices, EnteringUsersAreStoredInTheMainMeetingByTheirRights) {
  const std::string cam = R"(<Video><ID val="1"/><Name val="cam"/><State val="2"/></Video>)";
  // Users 71 and 72 have the same camera and differ only in role; 73 differs by terminal type 16,
  // which puts it in the terminal table and keeps it out of the enter call.
  Main("<cmd id=\"6602\">" + PeerXml(71, "listener", cam) + PeerXml(72, "attendee", cam) +
       PeerXml(73, "attendee", "", 16) + "</cmd>");
  EXPECT_EQ(mainCalls.calls, (std::vector<std::string>{"MainUserEnter(71,72)", "MainUserState(128,72)"}))
      << "the listener's camera is not counted";
  // The listener role has no video permission, so the camera is not stored at all, which is why
  // the state call names only user 72.
  EXPECT_TRUE(User(71).mapVideoChannel.empty());
  EXPECT_EQ(User(72).mapVideoChannel.size(), 1u);
  EXPECT_EQ(Users()->GetTerminalUserMap()->count(73), 1u);
  EXPECT_EQ(Users()->GetUserMap()->count(73), 0u);
  mc::RoomUserInfo none;
  EXPECT_FALSE(groupMeeting->GetDataContainer()->GetUserManager()->CopyUser(71, &none)) << "the group's own table";
  EXPECT_FALSE(observer.Saw("OnUserEnter(71,72)")) << "the main room's own observers are not told";
}

TEST_F(MainMeetingNotices, UserStatesCopyTheirFlaggedValues) {
  Main("<cmd id=\"6602\">" + PeerXml(74) + "</cmd>");
  // Drops the call made when user 74 entered, so the list starts with the calls from the rows
  // below.
  mainCalls.calls.clear();
  struct Case {
    std::string fields;
    uint32_t flags;
    uint8_t audioId, dataState;
  };
  // The rows run on one user and build on each other: the last expects a data state of 2 because
  // the row before it set that, so their order matters. An audio id of 7 is stored as 253, while 0
  // stays 0.
  const Case cases[] = {
      {R"(<VNCAudioID val="7"/>)", 0x4, 253, 0},
      {R"(<VNCAudioID val="0"/>)", 0x4, 0, 0},
      {R"(<DataState val="2"/>)", 0x1, 0, 2},
      {R"(<RecordState val="1"/>)", 0x8000, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    Main(R"(<cmd id="6609"><UserID val="74"/><SrcUserID val="74"/>)" + c.fields + "</cmd>");
    // The flags are printed in decimal, so 0x8000 is expected as MainUserState(32768,74).
    EXPECT_EQ(mainCalls.calls.back(), "MainUserState(" + Num(c.flags) + ",74)");
    EXPECT_EQ(User(74).vnc.bAudioID, c.audioId);
    EXPECT_EQ(User(74).bDataState, c.dataState);
  }
  EXPECT_EQ(User(74).bRecordState, 0) << "the main room's state notices copy no record state";
  // User 75 never entered; the state notice alone creates the record, with the value it carries.
  Main(R"(<cmd id="6609"><UserID val="75"/><SrcUserID val="75"/><DataState val="2"/></cmd>)");
  EXPECT_EQ(User(75).bDataState, 2) << "an unknown user is stored";
}

TEST_F(MainMeetingNotices, ALeavingUserIsKeptClearedAsOneWhoLeft) {
  Main("<cmd id=\"6602\">" + PeerXml(76, "attendee", R"(<Video><ID val="1"/><Name val="cam"/><State val="2"/></Video>)") +
       "</cmd>");
  Main(R"(<cmd id="6605"><UserID val="76"/></cmd>)");
  // User 77 was never announced, unlike 76, so there is no record to move and only the callback
  // can be checked.
  Main(R"(<cmd id="6605"><UserID val="77"/></cmd>)");
  EXPECT_TRUE(mainCalls.Saw("MainUserLeave(76)"));
  EXPECT_TRUE(mainCalls.Saw("MainUserLeave(77)")) << "an unknown user still leaves";
  mc::RoomUserInfo gone;
  // The user is gone from the table of present users but can still be found among those who left.
  EXPECT_FALSE(Users()->CopyUser(76, &gone));
  mc::RoomUserInfo* left = Users()->FindOfflineUser(76);
  ASSERT_NE(left, nullptr);
  // The camera came in with state 2. Its channel entry is kept and only the state is reset to 0;
  // at() would throw if the entry had been removed.
  EXPECT_EQ(left->mapVideoChannel.at(1).bState, 0);
}

TEST_F(MainMeetingNotices, KicksClosureChatAndKnocksAreHandedOnAndOtherSessionsIgnored) {
  // The callback carries KickID, the user who was removed, and not the UserID of 61.
  Main(R"(<cmd id="6606"><KickID val="5001"/><UserID val="61"/></cmd>)");
  Main(R"(<cmd id="6607"><Reason val="3"/></cmd>)");
  Main(R"(<cmd id="6612"><SrcUserID val="61"/><DstUserID val="0"/><Text val="hello main"/></cmd>)");
  Main(R"(<cmd id="6604"><UserID val="88"/><DisplayName val="Knocker"/><NickName val="k"/><Online val="1"/></cmd>)");
  EXPECT_EQ(mainCalls.calls, (std::vector<std::string>{"MainUserKicked(5001)", "MainClosed(3,)",
                                                       "MainChat(61,hello main)", "MainKnock(88,Knocker,1)"}));
  EXPECT_FALSE(observer.Saw("OnCloseRoom")) << "the main room's own observers are not told";
  mainCalls.calls.clear();
  // Built by hand because Main always stamps the right session id. The notice is the same 6606
  // that produced a call above, so the silence here can only come from the id being one higher.
  mc::MeetingServerEventProcess reader;
  Reply reply(R"(<cmd id="6606"><KickID val="5001"/><UserID val="61"/></cmd>)");
  mc::SessionData other;
  ASSERT_TRUE(reader.Process(&reply.cmd, &other));
  other.sessionId = data->MeetingServer().SessionId() + 1;
  groupRoom->OnMainMeetingSessionEvent(MeetingRoom::kSessionData, &other);
  EXPECT_TRUE(mainCalls.calls.empty()) << mainCalls.All();
}

}  // namespace
}  // namespace sessiontest
