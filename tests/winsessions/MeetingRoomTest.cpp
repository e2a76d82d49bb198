// The Windows meeting room over a meeting joined through the start-up road: its
// lifecycle, the handlers of the room server's notices and the room commands, against
// the fake front and room server.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "Sonvix/WAVDevice/IMediaGraber.h"
#include "tests/winsessions/MeetingRoomKit.h"
#include "windows/client/meetingcore/MeetingActions.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingLocalVideoPolling.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"
#include "windows/client/meetingcore/ProductFunctionsEngine.h"
#include "windows/client/meetingcore/SessionEventProcess.h"
#include "windows/client/meetingcore/TransferRoomAction.h"
#include "windows/client/meetingcore/TranslateEngine.h"

namespace sessiontest {
namespace {

using meetingcore::MeetingRoom;

// A plain substring search, so an expected fragment must match the sent text exactly, spaces and
// attribute order included. Commands come out as <Lock val="1" /> with a space before the slash,
// while the notices the tests inject are written without it.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A participant as the room server announces it in a 6602.
std::string UserXml(uint32_t id, const std::string& extra = "", int terminalType = 1, int dataState = 0) {
  // The role is fixed to attendee, which the kit's role table lets send audio and video. The extra
  // elements go in last, still inside the User element. UserXml(22, "", 16, 2) therefore gives
  // user 22 terminal type 16 and data state 2, with nothing added.
  return R"(<User><UserID val=")" + std::to_string(id) + R"("/><UserLevel val="0"/><DisplayName val="u)" +
         std::to_string(id) + R"("/><Role val="attendee"/><DataState val=")" + std::to_string(dataState) +
         R"("/><VNCState val="0"/><TerminalType val=")" + std::to_string(terminalType) + R"("/>)" + extra + "</User>";
}

// These tests begin with a room that is joined and initialised but neither started nor given a
// role table, so each can choose when the start, the roles and the devices come. RoomNotices is
// for tests that need both done already.
class MeetingRoomTest : public JoinedRoom {
 protected:
  void GiveLocalMicrophone() {
    // Id 0 reads the local user's record. User() hands back a copy, so the microphone counts only
    // once UpdateUser has written it back.
    meetingcore::RoomUserInfo local = User(0);
    local.audioChannel.bHasAudio = 1;
    local.audioChannel.bID = 1;
    local.audioChannel.strName = L"Mic";
    ASSERT_TRUE(Users()->UpdateUser(local));
  }
  // As the media login enters the camera it found.
  void GiveLocalCamera() {
    meetingcore::RoomUserInfo local = User(0);
    meetingcore::VideoChannel camera;
    // The channel's bID and its key in the map are both 0. The announcement test expects this
    // camera as operation 1, id 0 and name Cam, so a change to these values has to be made there
    // too.
    camera.bID = 0;
    camera.dwOperation = 1;
    camera.strName = L"Cam";
    local.mapVideoChannel[0] = camera;
    ASSERT_TRUE(Users()->UpdateUser(local));
  }
};

// The product functions and interpreters that follow the login reply reach the engines
// through the start-up road, in the types their readers give. They come after the reply
// that completes the road, so the test waits for them (a wrong type never loads them).
TEST_F(MeetingRoomTest, TheStartUpRoadLoadsTheProductFunctionsAndInterpreters) {
  meetingcore::ProductFunctionsEngine* functions = data->GetProductFunctionsEngine();
  ASSERT_NE(functions, nullptr);
  meetingcore::TranslateEngine* interpreters = data->GetTranslateEngine();
  ASSERT_NE(interpreters, nullptr);
  // Both engines are awaited in one condition but checked one by one afterwards. This is an EXPECT
  // and not an ASSERT, so that after a timeout the later lines still tell which of the two did not
  // load.
  EXPECT_TRUE(Pump([&] { return functions->IsLoaded() && interpreters->IsTranslateEngineCompleted(); }, 5000));
  EXPECT_TRUE(functions->IsLoaded());
  EXPECT_TRUE(functions->IsFunctionEnabled(L"Chat"));
  EXPECT_FALSE(functions->IsFunctionEnabled(L"Vote"));
  EXPECT_TRUE(interpreters->IsTranslateEngineCompleted());
  EXPECT_TRUE(interpreters->IsTranslateUser(5007));
}

// Runs the start in two halves: StartMeeting alone must send and announce nothing, and only the
// completed start together with the role table lets the announcements out.
TEST_F(MeetingRoomTest, StartWaitsForTheRolePermissionsThenAnnouncesTheLocalUser) {
  // The local user has a microphone, which its role may not broadcast.
  GiveLocalMicrophone();

  room->StartMeeting();
  // Settling on the marker makes sure the room has handled the 6650 before the checks that nothing
  // happened. Without it they could pass only because the notice had not been read yet.
  InjectAndSettle(R"(<cmd id="6650"/>)");
  EXPECT_TRUE(Sent(6517).empty());
  EXPECT_TRUE(Sent(6508).empty());
  EXPECT_FALSE(observer.Saw("OnMeetingStarted(1)")) << observer.All();

  room->StartMeetingCompleted();
  // Started() turns true before the role table is there. It therefore does not tell that the local
  // user has been announced to the server.
  EXPECT_TRUE(room->Started());
  InstallRoles();
  ASSERT_TRUE(Pump([&] { return observer.Saw("OnMeetingStarted(1)"); })) << observer.All();
  // Waits for the 6534 alone and then counts 6517 and 6508 without another wait, which relies on
  // both being sent before it. If the order of the start commands changes, each needs its own
  // wait.
  ASSERT_TRUE(WaitSent(6534));
  ASSERT_EQ(Sent(6517).size(), 1u);
  ASSERT_EQ(Sent(6508).size(), 1u);
  EXPECT_TRUE(Contains(Sent(6508)[0], R"(<UserID val="5001")")) << Sent(6508)[0];
  // The speaker role of the default table grants video only, so the microphone given above must be
  // missing from the announcement.
  EXPECT_FALSE(Contains(Sent(6508)[0], "<Audio")) << Sent(6508)[0];
  EXPECT_TRUE(Contains(Sent(6534)[0], "InviteCode")) << Sent(6534)[0];
  EXPECT_EQ(User(0).audioChannel.bHasAudio, 0) << "the stored record lost the microphone too";
}

TEST_F(MeetingRoomTest, ARoleThatMayBroadcastAudioAnnouncesTheMicrophone) {
  GiveLocalMicrophone();
  room->StartMeetingCompleted();
  // The extra permission lands inside the speaker's own Permissions element, next to the video
  // right. It is the only difference from the default table, so the microphone in the 6508 must
  // come from it.
  InstallRoles(R"(<AudioCanBeBroadcasted val="1"/>)");
  ASSERT_TRUE(WaitSent(6508));
  EXPECT_TRUE(Contains(Sent(6508)[0], "<Audio>")) << Sent(6508)[0];
}

// The media login puts the camera into the local record after the start: reporting the
// devices again then announces it.
TEST_F(MeetingRoomTest, ACameraFoundAfterTheStartIsAnnounced) {
  room->StartMeetingCompleted();
  InstallRoles();
  ASSERT_TRUE(WaitSent(6508));
  // The role may already send video at this point; the first announcement lacks it only because
  // the record holds no camera yet.
  ASSERT_FALSE(Contains(Sent(6508)[0], "<Video>")) << Sent(6508)[0];

  GiveLocalCamera();
  room->ReportLocalDevices();
  // The count covers the whole meeting, so 2 means the announcement of the start plus the one from
  // this report. The new one is then at index 1.
  ASSERT_TRUE(WaitSent(6508, 2)) << CommandIds();
  EXPECT_TRUE(Contains(Sent(6508)[1], R"(<UserID val="5001")")) << Sent(6508)[1];
  EXPECT_TRUE(Contains(Sent(6508)[1], R"(<Video><Operation val="1" /><ID val="0" /><Name val="Cam" />)"))
      << Sent(6508)[1];
}

// A login that ends before the role is known must not let the missing rights strip the
// record: the start, once the role comes, announces the camera.
TEST_F(MeetingRoomTest, AReportBeforeTheRoleKeepsTheCameraForTheStart) {
  room->StartMeetingCompleted();
  GiveLocalCamera();
  room->ReportLocalDevices();
  // The stored record is checked before the roles arrive, so a camera lost to the early report
  // shows up here and not only in the later announcement.
  EXPECT_EQ(User(0).mapVideoChannel.size(), 1u);

  InstallRoles();
  ASSERT_TRUE(WaitSent(6508)) << CommandIds();
  EXPECT_TRUE(Contains(Sent(6508)[0], R"(<Name val="Cam" />)")) << Sent(6508)[0];
}

// ---- notices ----


class MediaShareRecorder : public meetingcore::IMeetingMediaShareNotify {
 public:
  // The second number is the share's bState, so the text shows the order of the calls and the
  // state each one carried. "Start(23,2)" is user 23 starting in state 2.
  void OnUserMediaShareStart(uint32_t user, const meetingcore::MediaShareState& s) override {
    calls.push_back("Start(" + std::to_string(user) + "," + std::to_string(s.bState) + ")");
  }
  void OnUserMediaShareUpdate(uint32_t user, const meetingcore::MediaShareState& s) override {
    calls.push_back("Update(" + std::to_string(user) + "," + std::to_string(s.bState) + ")");
  }
  void OnUserMediaShareStop(uint32_t user) override { calls.push_back("Stop(" + std::to_string(user) + ")"); }
  std::vector<std::string> calls;
};

TEST_F(RoomNotices, TerminalUsersAreStoredApartAndOnlyTheirStatesAnnounced) {
  // One message brings an ordinary user, 21, and one of terminal type 16, 22. Only 21 may appear
  // in OnUserEnter. User 22 has data state 2 and is heard of through OnUserState(1,22) alone.
  InjectAndSettle("<cmd id=\"6602\">" + UserXml(21) + UserXml(22, "", 16, 2) + "</cmd>");
  EXPECT_TRUE(observer.Saw("OnUserEnter(21)")) << observer.All();
  EXPECT_FALSE(observer.Saw("OnUserEnter(21,22)")) << observer.All();
  EXPECT_TRUE(observer.Saw("OnUserState(1,22)")) << observer.All();
  EXPECT_EQ(Users()->GetUserMap()->count(22), 0u);
  EXPECT_EQ(Users()->GetTerminalUserMap()->count(22), 1u);
}

TEST_F(RoomNotices, AUserEnteringWithAPausedShareIsShownSharingFirst) {
  MediaShareRecorder shares;
  // Actions are fetched by number, and 12 is the media share. The cast with its check stops the
  // test at once if the numbering moves, before a null pointer is used.
  auto* action = dynamic_cast<meetingcore::IMeetingMediaShareAction*>(room->GetAction(12));
  ASSERT_NE(action, nullptr);
  action->AddNotify(&shares);
  InjectAndSettle("<cmd id=\"6602\">" +
                  UserXml(23, R"(<MediaShareState val="1"/><AudioShareID val="240"/><VideoShareID val="240"/>)") +
                  "</cmd>");
  // The server reports state 1 only, yet the observer first gets a start in state 2 and then an
  // update to 1. An observer that sets up its view in the start call thus has one before the pause
  // reaches it.
  EXPECT_EQ(shares.calls, (std::vector<std::string>{"Start(23,2)", "Update(23,1)"}));
  EXPECT_TRUE(observer.Saw("OnUserState(8,23)")) << observer.All();
}

TEST_F(RoomNotices, UserStateStoresTheShareAudioAndTheResumedMark) {
  InjectAndSettle("<cmd id=\"6602\">" + UserXml(24) + "</cmd>");
  struct Case {
    std::string fields;
    uint8_t audioId, shareState, resumed;
  };
  // The rows run in order on the same user, and each builds on what the one before stored. The
  // same state 2 message gives resumed 1 in the fourth row, where the stored state was 1, but 0 in
  // the fifth, coming from 2, and in the last, coming from 0. The first two rows show that a share
  // audio id of 7 is stored as 253, while 0 stays 0. Reordering the rows changes the expected
  // values.
  const Case cases[] = {
      {R"(<VNCAudioID val="7"/>)", 253, 0, 0},
      {R"(<VNCAudioID val="0"/>)", 0, 0, 0},
      {R"(<MediaShareState val="1"/><AudioShareID val="0"/><VideoShareID val="240"/>)", 0, 1, 0},
      {R"(<MediaShareState val="2"/><AudioShareID val="0"/><VideoShareID val="240"/>)", 0, 2, 1},
      {R"(<MediaShareState val="2"/><AudioShareID val="0"/><VideoShareID val="240"/>)", 0, 2, 0},
      {R"(<MediaShareState val="0"/><AudioShareID val="0"/><VideoShareID val="0"/>)", 0, 0, 0},
      {R"(<MediaShareState val="2"/><AudioShareID val="0"/><VideoShareID val="240"/>)", 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    InjectAndSettle(R"(<cmd id="6609"><UserID val="24"/><SrcUserID val="24"/>)" + c.fields + "</cmd>");
    const auto user = User(24);
    EXPECT_EQ(user.vnc.bAudioID, c.audioId);
    EXPECT_EQ(user.mediaShare.bState, c.shareState);
    EXPECT_EQ(user.mediaShare.bResumed, c.resumed);
  }
}

// What this client receives of a user (its audio sources by media id) is known only
// here: a user record the server sends again, entering (6602) or in a user list (6603),
// takes the rest from the server and keeps those.
TEST_F(RoomNotices, AUserRecordSentAgainKeepsTheSoundReceivedOfTheUser) {
  const std::string resent[] = {"<cmd id=\"6602\">" + UserXml(29) + "</cmd>",
                                R"(<cmd id="6603"><User><UserID val="29"/><UserLevel val="0"/><Name val="n29"/>)"
                                R"(<DisplayName val="u29"/><DataState val="0"/><VNCState val="0"/></User></cmd>)"};
  for (const std::string& xml : resent) {
    // The first 15 characters are exactly the opening cmd element with its id, enough to tell the
    // 6602 pass from the 6603 pass in a failure.
    SCOPED_TRACE(xml.substr(0, 15));
    // The user has to be known before the record is sent again, otherwise there would be no
    // received sound to keep. The audio sources are then written into the record directly, as no
    // notice of the server carries them.
    InjectAndSettle("<cmd id=\"6602\">" + UserXml(29) + "</cmd>");
    meetingcore::RoomUserInfo heard = User(29);
    heard.audioChannel.dwMainAudioSourceID = 41;
    heard.audioChannel.mapAudioSource = {{0, 41}, {3, 42}};
    ASSERT_TRUE(Users()->UpdateUser(heard));
    InjectAndSettle(xml);
    const meetingcore::RoomUserInfo user = User(29);
    EXPECT_EQ(user.audioChannel.dwMainAudioSourceID, 41u);
    EXPECT_EQ(user.audioChannel.mapAudioSource, (std::map<uint8_t, uint32_t>{{0, 41}, {3, 42}}));
    EXPECT_EQ(user.detail.strDisplayName, L"u29") << "the rest is the server's";
  }
}

TEST_F(RoomNotices, RoomStateStoresEveryFlaggedValueButModeAndTellsTheIncomingFlags) {
  // Returns a copy read at the moment of the call, so each check sees the values as they stand
  // after the latest notice.
  auto stored = [&] { return *data->GetMeetingConfig()->ReadRoomInfo(); };
  InjectAndSettle(R"(<cmd id="6610"><SrcUserID val="9"/><Lock val="1"/><Mode val="3"/></cmd>)");
  EXPECT_TRUE(observer.Saw("OnRoomInfoState(9,3,Lock 1)")) << observer.All();
  EXPECT_EQ(stored().bLock, 1);
  // The observer was told flags 3, which is Lock (1) together with Mode (2). Mode is thus reported
  // as having come in, although its value is not stored.
  EXPECT_EQ(stored().bMode, 0) << "Mode stays the server's";

  InjectAndSettle(R"(<cmd id="6610"><SrcUserID val="9"/><Lock val="0"/><EnableChatMsgCheck val="1"/></cmd>)");
  EXPECT_EQ(stored().bLock, 0);
  EXPECT_EQ(stored().bEnableChatMsgCheck, 1) << "every flagged value, not only the first";
}

TEST_F(RoomNotices, DeviceListsKeepOneCameraWithoutMultiVideoAndSkipUpdatesWithADevice) {
  InjectAndSettle("<cmd id=\"6602\">" + UserXml(25) + "</cmd>");
  InjectAndSettle(R"(<cmd id="6608"><UserID val="25"/><Video><Operation val="1"/><ID val="1"/><Name val="A"/></Video></cmd>)");
  ASSERT_EQ(User(25).mapVideoChannel.size(), 1u);
  // Channels come in id order: the new camera 0 stops the message before camera 1's rename.
  InjectAndSettle(R"(<cmd id="6608"><UserID val="25"/><Video><Operation val="1"/><ID val="0"/><Name val="B"/></Video><Video><Operation val="2"/><ID val="1"/><Name val="Later"/></Video></cmd>)");
  EXPECT_EQ(User(25).mapVideoChannel.size(), 1u);
  // User() returns a copy, so indexing the map cannot add a channel to the stored record. If
  // channel 1 were gone, the name would read as empty and the check would fail.
  EXPECT_EQ(User(25).mapVideoChannel[1].strName, L"A") << "the entry after the refused camera is not applied";
  EXPECT_TRUE(observer.Saw("OnUserState(4096,25)")) << observer.All();

  // The rename comes together with a default device id, and that makes the room skip the video
  // entries. The next message repeats the same rename without the device id and is applied, so the
  // id is what makes the difference.
  InjectAndSettle(R"(<cmd id="6608"><UserID val="25"/><DefVideoDevID val="0"/><Video><Operation val="2"/><ID val="1"/><Name val="Renamed"/></Video></cmd>)");
  EXPECT_EQ(User(25).mapVideoChannel[1].strName, L"A");
  InjectAndSettle(R"(<cmd id="6608"><UserID val="25"/><Video><Operation val="2"/><ID val="1"/><Name val="Renamed"/></Video></cmd>)");
  EXPECT_EQ(User(25).mapVideoChannel[1].strName, L"Renamed");
}

TEST_F(RoomNotices, OperateRightsKeepTheHolder) {
  InjectAndSettle(R"(<cmd id="6630"><Result val="0"/><Operation val="1"/><RightType val="1"/><OccupiedUserID val="5001"/><RightIndex val="0"/></cmd>)");
  EXPECT_EQ(room->OperateRightHolder(), 5001u);
  EXPECT_TRUE(observer.Saw("OnOperateRights(0,1)")) << observer.All();
  // Operation 0 gives the right back. The notice still names 5001 as the occupying user, but the
  // holder must become 0, so the operation decides and not the id alone.
  InjectAndSettle(R"(<cmd id="6630"><Result val="0"/><Operation val="0"/><RightType val="1"/><OccupiedUserID val="5001"/><RightIndex val="0"/></cmd>)");
  EXPECT_EQ(room->OperateRightHolder(), 0u);
}

TEST_F(RoomNotices, AUserLeavingIsToldWithNoFlagsThenGone) {
  InjectAndSettle("<cmd id=\"6602\">" + UserXml(26, "", 1, 2) + "</cmd>");
  InjectAndSettle(R"(<cmd id="6605"><UserID val="26"/></cmd>)");
  EXPECT_TRUE(observer.Saw("OnUserState(0,26)")) << observer.All();
  EXPECT_TRUE(observer.Saw("OnUserLeave(26)")) << observer.All();
  // User() itself expects the record to exist and would fail here, so the absence is asked of
  // CopyUser directly.
  meetingcore::RoomUserInfo gone;
  EXPECT_FALSE(Users()->CopyUser(26, &gone));
  InjectAndSettle(R"(<cmd id="6605"><UserID val="27"/></cmd>)");
  EXPECT_TRUE(observer.Saw("OnUserLeave(27)")) << "an unknown user still leaves";
}

// Each notice about a leaving user shows the states already gone and those still to go:
// the audio notice still has the open camera, the video notice has neither.
TEST_F(RoomNotices, ALeavingUsersNoticesClearItsStatesInTurn) {
  // Turns each OnUserState call into one line holding the flags and the audio, video and data
  // states the record had at that moment. The camera states are put side by side without a
  // separator, which is clear only while each is a single digit.
  struct Shown final : RoomStateRecorder {
    void OnUserState(uint32_t flags, const meetingcore::RoomUserInfo& user) override {
      std::string video;
      for (const auto& [id, channel] : user.mapVideoChannel) video += std::to_string(int(channel.bState));
      Add("state " + std::to_string(flags) + " audio " + std::to_string(int(user.audioChannel.bState)) +
          " video " + video + " data " + std::to_string(int(user.bDataState)));
    }
  } shown;
  InjectAndSettle("<cmd id=\"6602\">" +
                  UserXml(29,
                          R"(<Audio><ID val="0"/><Name val="mic"/><State val="2"/></Audio>)"
                          R"(<Video><ID val="1"/><Name val="cam"/><State val="2"/></Video>)",
                          1, 2) +
                  "</cmd>");
  // Hooked up only after the user has entered, so the state notices of the entry are not in the
  // list.
  room->AddNotify(&shown);
  InjectAndSettle(R"(<cmd id="6605"><UserID val="29"/></cmd>)");
  // The recorder lives on the test's stack, while the room lives on until TearDown. It must be
  // taken out before the test body ends.
  room->RemoveNotify(&shown);
  std::vector<std::string> states;
  for (const std::string& line : shown.calls)
    if (line.rfind("state ", 0) == 0) states.push_back(line);
  // The user came in with audio, video and data all at 2. The first notice, flags 64, already has
  // audio and data at 0 but video still at 2; the second, flags 128, has video at 0 as well; the
  // last carries no flags.
  EXPECT_EQ(states, (std::vector<std::string>{"state 64 audio 0 video 2 data 0",
                                                      "state 128 audio 0 video 0 data 0",
                                                      "state 0 audio 0 video 0 data 0"}))
      << shown.All();
}

// A request from someone the room does not know is neither shown nor answered.
TEST_F(RoomNotices, UserMessagesFromStrangersAreDropped) {
  // The same request is sent twice, and the only thing that changes in between is that user 77
  // enters. The second, successful round shows that the first was dropped because of the sender
  // and not because of its form.
  const std::string request = R"(<cmd id="6700"><SrcUserID val="77"/><DstUserID val="5001"/><msg id="6752"/></cmd>)";
  InjectAndSettle(request);
  EXPECT_FALSE(observer.Saw("OnGetWndStateReq(77)")) << observer.All();
  InjectAndSettle("<cmd id=\"6602\">" + UserXml(77) + "</cmd>");
  InjectAndSettle(request);
  EXPECT_TRUE(observer.Saw("OnGetWndStateReq(77)")) << observer.All();
}

TEST_F(RoomNotices, OnlyTheOwnSessionClosingClosesTheRoomsSession) {
  meetingcore::SessionData other;
  // One more than the room's own session id, so it cannot be taken for the room's session. The
  // events are handed to the room directly, so the results can be checked without pumping.
  other.sessionId = data->MeetingServer().SessionId() + 1;
  room->OnSessionEvent(MeetingRoom::kSessionClosed, &other);
  EXPECT_FALSE(observer.Saw("OnMeetingSessionClosed"));
  EXPECT_NE(data->MeetingServer().SessionId(), 0);
  meetingcore::SessionData own;
  own.sessionId = data->MeetingServer().SessionId();
  room->OnSessionEvent(MeetingRoom::kSessionClosed, &own);
  EXPECT_TRUE(observer.Saw("OnMeetingSessionClosed"));
  EXPECT_EQ(data->MeetingServer().SessionId(), 0);
}

// A room without its group-meeting action (released here) has no main room handler: a
// message of the main meeting is logged and dropped, nothing is stored or told.
TEST_F(RoomNotices, MainRoomMessagesWithoutTheirHandlerAreLoggedAndDropped) {
  room->ReleaseData();
  meetingcore::MeetingServerEventProcess reader;
  // The first element is a std::string made by concatenation, so the two literals are wrapped as
  // well: the braced list of a range-for needs one common element type.
  for (const std::string& xml : {"<cmd id=\"6602\">" + UserXml(91, "", 1, 2) + "</cmd>",
                                 std::string(R"(<cmd id="6605"><UserID val="91"/></cmd>)"),
                                 std::string(R"(<cmd id="6607"><Reason val="1"/><Description val="x"/></cmd>)")}) {
    SCOPED_TRACE(xml);
    Reply reply(xml);
    meetingcore::SessionData message;
    ASSERT_TRUE(reader.Process(&reply.cmd, &message));
    const std::string dropped = "no main room handler, cmd:" + std::to_string(message.commandId) + " dropped";
    // The log may already hold the same line, so the test counts before and after the call and
    // expects exactly one more.
    const size_t before = Log().CountContaining(dropped);
    room->OnMainMeetingServerMessage(message);
    EXPECT_EQ(Log().CountContaining(dropped), before + 1);
  }
  meetingcore::RoomUserInfo user;
  EXPECT_FALSE(Users()->CopyUser(91, &user));
  EXPECT_FALSE(observer.Saw("OnUserEnter(91)")) << observer.All();
  EXPECT_FALSE(observer.Saw("OnCloseRoom")) << observer.All();
}

// ---- commands ----

TEST_F(RoomNotices, UserStateSettersSendOneFlagAndLeaveTheStoredRecord) {
  InjectAndSettle("<cmd id=\"6602\">" + UserXml(28) + "</cmd>");
  // State 2 and audio id 5 go out as given, while the stored state stays 0. Code that reads the
  // record right after the setter still sees the old state.
  room->SetRoomUserAppShareState(28, meetingcore::VncState{2, 5});
  ASSERT_TRUE(WaitSent(6509)) << CommandIds();
  EXPECT_TRUE(Contains(Sent(6509)[0], R"(<VNCState val="2" /><VNCAudioID val="5" />)")) << Sent(6509)[0];
  EXPECT_EQ(User(28).vnc.bState, 0) << "until the server's 6609";
}

TEST_F(RoomNotices, RoomInfoStateStoresTheFlaggedValuesAndSendsWhatTheCommandCarries) {
  meetingcore::RoomInfo wanted;
  wanted.bLock = 1;
  wanted.bEnableForceOperateUserAV = 1;
  wanted.bMode = 2;
  room->SetRoomInfoState(0, wanted);
  // 0x1001 is 0x1000 for the forced operation of users' audio and video plus 1 for Lock. Both
  // values are stored, but only Lock is in the command. Mode is 2 in the wanted record, yet its
  // flag, 2, is not set, so the stored value stays 0.
  room->SetRoomInfoState(0x1001, wanted);
  ASSERT_TRUE(WaitSent(6510));
  const auto stored = *data->GetMeetingConfig()->ReadRoomInfo();
  EXPECT_EQ(stored.bLock, 1);
  EXPECT_EQ(stored.bEnableForceOperateUserAV, 1);
  EXPECT_EQ(stored.bMode, 0);
  // The call with flags 0 was made first, so a command from it would have arrived before the one
  // waited for and would be counted here.
  ASSERT_EQ(Sent(6510).size(), 1u) << "flags 0 send nothing";
  EXPECT_TRUE(Contains(Sent(6510)[0], R"(<Lock val="1" />)")) << Sent(6510)[0];
  EXPECT_FALSE(Contains(Sent(6510)[0], "Force")) << Sent(6510)[0];
}

TEST_F(RoomNotices, ApplyCommandsAndReportsGoOutOnlyWithSomethingToSay) {
  meetingcore::ApplyAVRightInfo info;
  info.dwSrcUserID = kLocalUser;
  info.dwDstUserID = 28;
  info.mapVideoChannel[1].bID = 1;
  EXPECT_TRUE(room->SetApplyViewOthersVideo(info));
  EXPECT_TRUE(room->SetApplyOthresVideoRight(info));
  ASSERT_TRUE(WaitSent(6542, 2));
  // The two calls differ in name only: for the same info they put the same text on the wire.
  EXPECT_EQ(Sent(6542)[0], Sent(6542)[1]);
  // No audio, no cameras and -1 for the last argument leave nothing to report. The answer is false
  // although the session is open.
  EXPECT_FALSE(room->SetUserAVInfo(kLocalUser, nullptr, {}, -1));
}

TEST_F(RoomNotices, AVideoPollingReportCarriesOnlyThePlansNotPaused) {
  // The local polling service comes with the meeting's share components.
  ASSERT_TRUE(data->InitShareComponents(AppPump()));
  meetingcore::MeetingLocalVideoPolling* polling = data->GetLocalVideoPolling();
  ASSERT_NE(polling, nullptr);
  meetingcore::VideoPollingParam paused;
  paused.bPollingID = 1;
  paused.bStatus = 1;
  paused.dwInterval = 10;
  paused.lsUserID = {kLocalUser, 28};
  polling->UpdatePolling(meetingcore::MeetingLocalVideoPolling::kAddPolling, paused);
  ASSERT_EQ(polling->CopyPollings().size(), 1u);
  // The only plan is paused, yet the report still goes out and the call answers true. The message
  // 6756 then simply carries no plan.
  EXPECT_TRUE(room->SendVideoPollingInfo(28));
  ASSERT_TRUE(WaitSent(6700)) << CommandIds();
  EXPECT_TRUE(Contains(Sent(6700)[0], R"(<msg id="6756")")) << Sent(6700)[0];
  EXPECT_FALSE(Contains(Sent(6700)[0], "VideoPolling")) << Sent(6700)[0];
}

// ---- lifecycle ----

TEST_F(MeetingRoomTest, EveryCommandBeforeTheSessionExistsAnswersFalse) {
  meetingcore::MeetingDataContainer bare;
  ASSERT_TRUE(bare.Init(AppPump(), nullptr));
  // The room works on the container through a pointer. Being declared after it, the room is
  // destroyed first.
  MeetingRoom idle(&bare);
  ASSERT_TRUE(idle.InitMeeting());
  meetingcore::ApplyAVRightInfo info;
  info.dwDstUserID = 28;
  info.mapVideoChannel[1].bID = 1;
  meetingcore::AudioChannel audio;
  // The arguments are filled in on purpose. SetUserAVInfo also answers false when it has nothing
  // to say, so with empty arguments these checks would not prove that the missing session is the
  // reason.
  audio.bHasAudio = 1;
  EXPECT_FALSE(idle.CloseMeeting(1, L"bye"));
  EXPECT_FALSE(idle.SendVideoPollingInfo(28));
  EXPECT_FALSE(idle.SendRecvVideoList({meetingcore::RecvVideo{}}, 28));
  EXPECT_FALSE(idle.SetFollowLayoutState(1));
  EXPECT_FALSE(idle.SetAnswerApplyAudioRight(info));
  EXPECT_FALSE(idle.SetAnswerApplyVideoRight(info));
  EXPECT_FALSE(idle.SetApplyOthresAudioRight(info));
  EXPECT_FALSE(idle.SetApplyOthresVideoRight(info));
  EXPECT_FALSE(idle.SetApplyViewOthersVideo(info));
  EXPECT_FALSE(idle.SetUserAVInfo(28, &audio, {}, 0));
  EXPECT_FALSE(idle.SetRoomMultiSharer(true, false));
  EXPECT_FALSE(idle.QueryOperateRights(meetingcore::OperateRightsData{1, 1, 28, 0}));
  EXPECT_FALSE(idle.QueryRoomInviteCode());
}

TEST_F(MeetingRoomTest, GetActionAnswersTheRoomAlwaysAndTheActionsOnlyAfterInit) {
  MeetingRoom fresh(data);
  EXPECT_EQ(fresh.GetAction(0), &fresh);
  for (int index : {1, 12, 24}) EXPECT_EQ(fresh.GetAction(index), nullptr) << index;
  ASSERT_TRUE(fresh.InitMeeting());
  // The valid numbers run from 1 to 24 with no gap, and those just outside, -1 and 25, answer
  // null. A new action at the end means changing this loop and the list below it.
  for (int index = 1; index <= 24; ++index) EXPECT_NE(fresh.GetAction(index), nullptr) << index;
  for (int index : {-1, 25, 100}) EXPECT_EQ(fresh.GetAction(index), nullptr) << index;
  EXPECT_NE(dynamic_cast<meetingcore::IMeetingAppShareAction*>(fresh.GetAction(13)), nullptr);
  EXPECT_NE(dynamic_cast<meetingcore::ITransferUserAction*>(fresh.GetAction(24)), nullptr);
}

TEST_F(MeetingRoomTest, ASecondInitMeetingDropsTheActionsObservers) {
  MediaShareRecorder shares;
  auto* first = dynamic_cast<meetingcore::IMeetingMediaShareAction*>(room->GetAction(12));
  first->AddNotify(&shares);
  ASSERT_TRUE(room->InitMeeting());
  // The action is fetched again, and the pointer taken before the second InitMeeting is not used
  // any more. Callers that keep action pointers must do the same.
  auto* second = dynamic_cast<meetingcore::IMeetingMediaShareAction*>(room->GetAction(12));
  ASSERT_NE(second, nullptr);
  room->StartMeetingCompleted();
  InstallRoles();
  InjectAndSettle("<cmd id=\"6602\">" +
                  UserXml(31, R"(<MediaShareState val="2"/><AudioShareID val="240"/><VideoShareID val="240"/>)") +
                  "</cmd>");
  // User 31 enters already sharing in state 2, which a hooked-up recorder would have been told of.
  // The empty list therefore shows that the observer is gone, not that nothing happened.
  EXPECT_TRUE(shares.calls.empty());
  EXPECT_TRUE(observer.Saw("OnUserEnter(31)")) << "the room's own observers stay";
}

TEST_F(MeetingRoomTest, LogoutLeavesNoObserverAndClosesTheSessions) {
  room->StartMeetingCompleted();
  InstallRoles();
  room->LogoutMeeting();
  ASSERT_TRUE(WaitSent(6505));
  EXPECT_TRUE(Contains(Sent(6505)[0], R"(<RoomID val="801" />)")) << Sent(6505)[0];
  EXPECT_EQ(data->MeetingServer().SessionId(), 0);
  EXPECT_EQ(data->FrontServer().SessionId(), 0);
  EXPECT_FALSE(room->Started());
  // The recorder still holds the lines from before the logout, so the test compares the number of
  // calls instead of expecting none.
  const size_t before = observer.calls.size();
  room->StartMeeting();
  EXPECT_EQ(observer.calls.size(), before) << "no observer left, and nothing to send on";
}

// ---- threads ----

// Observers come and go on another thread while the room tells them about users.
TEST_F(RoomNotices, ObserversMayComeAndGoOnAnotherThreadDuringNotifications) {
  std::atomic<bool> stop{false};
  RoomStateRecorder passing[4];
  std::thread churn([&] {
    while (!stop.load())
      for (auto& recorder : passing) {
        room->AddNotify(&recorder);
        room->RemoveNotify(&recorder);
      }
  });
  // A failed ASSERT inside InjectAndSettle leaves only that helper, not this test. The loop goes
  // on and the join below is still reached, which matters because destroying a thread that was not
  // joined ends the process.
  for (uint32_t id = 40; id < 60; ++id) InjectAndSettle("<cmd id=\"6602\">" + UserXml(id) + "</cmd>");
  stop = true;
  churn.join();
  EXPECT_TRUE(observer.Saw("OnUserEnter(59)"));
}

// The local user's media share as the server hears of it: 6509 with the media-share
// fields only.
TEST_F(RoomNotices, AShareThatCannotPlayIsNeverAnnouncedAndAStopIs) {
  auto* action = dynamic_cast<meetingcore::IMeetingMediaShareAction*>(room->GetAction(12));
  ASSERT_NE(action, nullptr);
  const size_t before = Sent(6509).size();
  MediaShareFileInfo info;
  info.audioPresent = 1;
  // Any non-null pointer will do to mark the record as having video, so the record points at
  // itself.
  info.videoSource = &info;
  // No AV share component: no file plays, so no share may be announced.
  data->ReleaseShareComponents();
  ASSERT_EQ(data->GetAVShareComponent(), nullptr);
  action->StartMediaShare(L"clip.mp4", &info);
  // What plays is read from the record: a refused start leaves no kinds in it.
  EXPECT_EQ(info.audioPresent, 0);
  EXPECT_EQ(info.videoSource, nullptr);
  // The refused start has just cleared this field, so it is set again. Otherwise the check after
  // the start without a path would pass without that start doing anything.
  info.audioPresent = 1;
  action->StartMediaShare(nullptr, &info);
  EXPECT_EQ(info.audioPresent, 0);
  action->StartMediaShare(L"clip.mp4", nullptr);
  // The stop is sent, after whatever the starts might have sent.
  action->StopMediaShare();
  ASSERT_TRUE(WaitSent(6509, before + 1));
  const std::vector<std::string> sent = Sent(6509);
  ASSERT_EQ(sent.size(), before + 1) << sent.back();
  EXPECT_TRUE(Contains(sent.back(), R"(<MediaShareState val="0" /><AudioShareID val="0" /><VideoShareID val="0" />)"))
      << sent.back();
  EXPECT_TRUE(Contains(sent.back(), "<UserID val=\"" + std::to_string(kLocalUser) + "\" />")) << sent.back();
}

// Play-state announcements of the local share: flag 1 only hands the record on; flag 0
// announces the play state with the record's kinds.
TEST_F(RoomNotices, APlayStateIsAnnouncedOnlyWithFlagZeroAndAPauseKeepsTheStreamIds) {
  auto* action = dynamic_cast<meetingcore::IMeetingMediaShareAction*>(room->GetAction(12));
  ASSERT_NE(action, nullptr);
  MediaShareFileInfo info;
  info.audioPresent = 1;
  info.videoSource = &info;
  struct Case {
    int32_t playState, flag;
    const char* announced;  // empty: nothing sent
  };
  // Play state 1 is announced as share state 1 and play state 0 as 2, both with id 240 for each
  // kind the record has. Play state 2 and the unknown 7 both become a stop with zero ids. The
  // first row has flag 1 and must send nothing.
  const Case cases[] = {
      {1, 1, ""},
      {1, 0, R"(<MediaShareState val="1" /><AudioShareID val="240" /><VideoShareID val="240" />)"},
      {0, 0, R"(<MediaShareState val="2" /><AudioShareID val="240" /><VideoShareID val="240" />)"},
      {2, 0, R"(<MediaShareState val="0" /><AudioShareID val="0" /><VideoShareID val="0" />)"},
      {7, 0, R"(<MediaShareState val="0" /><AudioShareID val="0" /><VideoShareID val="0" />)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.playState) + "/" + std::to_string(c.flag));
    const size_t before = Sent(6509).size();
    info.playState = c.playState;
    action->UpdateMediaShare(&info, c.flag);
    // A marker after it: a data state, sent whatever the share does.
    room->SetRoomUserDataState(kLocalUser, 1);
    // The marker makes silence testable: an announced row yields two commands, a silent one only
    // the marker. In both cases sent[before] is the first command of this row, because the
    // previous row waited for its own marker.
    ASSERT_TRUE(WaitSent(6509, before + (c.announced[0] ? 2 : 1)));
    const std::vector<std::string> sent = Sent(6509);
    if (c.announced[0]) {
      ASSERT_EQ(sent.size(), before + 2);
      EXPECT_TRUE(Contains(sent[before], c.announced)) << sent[before];
    } else {
      ASSERT_EQ(sent.size(), before + 1);
      EXPECT_FALSE(Contains(sent[before], "MediaShareState")) << sent[before];
    }
  }
}

TEST_F(RoomNotices, AResumedShareIsReportedAsAnUpdateWhateverItsState) {
  MediaShareRecorder shares;
  auto* action = dynamic_cast<meetingcore::MeetingRoom::MeetingMediaShare*>(room->GetAction(12));
  ASSERT_NE(action, nullptr);
  action->AddNotify(&shares);
  // State 0 with the resumed mark gives "Update(31,0)", while state 0 without it gives "Stop(31)",
  // so the mark is looked at before the state. Without the mark, 2 is a start and 1 an update.
  const struct {
    uint8_t state, resumed;
  } cases[] = {{0, 1}, {2, 0}, {1, 0}, {0, 0}};
  for (const auto& c : cases) {
    meetingcore::MediaShareState share;
    share.bState = c.state;
    share.bResumed = c.resumed;
    action->OnUserMediaShareState(31, share);
  }
  // User id 0 is ignored: five calls are made but only four are recorded. For user 31 the same
  // zero state was told as a stop.
  action->OnUserMediaShareState(0, meetingcore::MediaShareState{});
  EXPECT_EQ(shares.calls, (std::vector<std::string>{"Update(31,0)", "Start(31,2)", "Update(31,1)", "Stop(31)"}));
  action->RemoveNotify(&shares);
}

// Media threads copy user records while 6609s change them.
TEST_F(RoomNotices, UserRecordsReadOnAnotherThreadDuringStateChanges) {
  InjectAndSettle("<cmd id=\"6602\">" + UserXml(61) + "</cmd>");
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    meetingcore::RoomUserInfo copy;
    while (!stop.load()) Users()->CopyUser(61, &copy);
  });
  // Inject does not pump, so the 400 notices are sent without waiting for the room to handle each
  // one. The data state cycles through 0, 1 and 2.
  for (int round = 0; round < 400; ++round)
    Inject(R"(<cmd id="6609"><UserID val="61"/><SrcUserID val="61"/><DataState val=")" + std::to_string(round % 3) +
           R"("/><MediaShareState val="1"/><AudioShareID val="0"/><VideoShareID val="0"/></cmd>)");
  // Round 399 leaves the data state at 0, since 399 is divisible by 3. The 2 checked at the end
  // can thus only come from this last notice, and its marker shows that everything queued before
  // it has been handled while the reader was still running.
  InjectAndSettle(R"(<cmd id="6609"><UserID val="61"/><SrcUserID val="61"/><DataState val="2"/></cmd>)");
  stop = true;
  reader.join();
  EXPECT_EQ(User(61).bDataState, 2);
}

}  // namespace
}  // namespace sessiontest
