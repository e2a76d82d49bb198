// A Windows meeting beside the conference core (the macOS side, through its writer and
// reader) in one room of the fake server in room mode: a vote one side starts and the
// tally it sends reach the other side, and a Windows client moved into a group room by
// the meeting core's switch road still hears its main room through the group room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clientcommon/meetingcore/CVoteInfo.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/winsessions/MeetingRoomKit.h"
#include "tests/winsessions/RoomActionCalls.h"
#include "tests/winsessions/RoomInteropKit.h"
#include "tests/winsessions/ScriptedFront.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingApplication.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingUserManager.h"

namespace sessiontest {
namespace {

constexpr uint16_t kGroupRoomApp = 11;
constexpr uint32_t kGroupMainRoom = 801;  // the room the scripted front server names
constexpr uint32_t kGroupCoreUser = 7;
constexpr uint32_t kGroupMeetingUser = 9;
constexpr uint32_t kGroupLateUser = 10;

std::string Dec(uint64_t v) { return std::to_string(v); }

// The core's vote and group-room callbacks as text, on the fake room's pump thread.
struct GroupCoreRecorder final : CoreCallRecorder {
  static std::string Ballot(const CVoteInfo& vote) {
    std::string text = Dec(vote.dwVoteID) + "," + vote.strName + "," + vote.strDesc + ",remember " +
                       Dec(vote.bRemember) + ",users " + Dec(vote.dwUserCount);
    for (const CVoteItem& item : vote.lsItem) {
      text += "," + item.strContent + ":";
      for (const CVoteOption& option : item.lsOption) text += option.strText + "=" + Dec(option.dwCount) + "/";
    }
    return text;
  }
  void OnStartVote(uint32_t src, const CVoteInfo& vote) override {
    Add("OnStartVote(" + Dec(src) + "," + Ballot(vote) + ")");
  }
  void OnBrdVoteResult(uint32_t src, const CVoteInfo& vote) override {
    Add("OnBrdVoteResult(" + Dec(src) + "," + Ballot(vote) + ")");
  }
  void OnGroupRoomInfo(const std::vector<::GroupRoomInfo>& rooms) override {
    for (const auto& room : rooms) Add("OnGroupRoomInfo(" + Dec(room.dwRoomID) + ")");
  }
};

// The Windows meeting comes into the main room by its start-up road; its room takes
// the meeting session and tells `calls` of its actions.
class GroupRoomInterop : public CoreInRoom<GroupCoreRecorder> {
 protected:
  void SetUp() override {
    StartRoom(kGroupRoomApp, kGroupMainRoom, {{kGroupCoreUser, "mac"}, {kGroupMeetingUser, "win"}, {kGroupLateUser, "late"}});
    if (HasFatalFailure()) return;
    testsupport::FakeConfServer& server = room->Server();
    ASSERT_TRUE(server.Server().AddApplication(20, SESSION_SECURITY_NONE));
    // The front server logs the Windows user in and names this room server.
    ScriptFront(server, kGroupMeetingUser, "TCP:{self};");
    ScriptRoomLogin(server);
    link = server.AddrLink();
    server.SetReplyPlaceholder("{self}", link.substr(4, link.size() - 5));

    const size_t listsOnRoad = Log().CountContaining("] cmd:[6602];");
    ASSERT_NO_FATAL_FAILURE(JoinByStartupRoad(link, kGroupMainRoom, &meeting));
    // The room takes the session once the road has had the list of the users present,
    // as when the user interface starts the room a moment after the login.
    ASSERT_TRUE(Pump([&] { return Log().CountContaining("] cmd:[6602];") > listsOnRoad; }));
    mainRoom = dynamic_cast<meetingcore::MeetingApplication*>(meeting)->Room();
    ASSERT_NE(mainRoom, nullptr);
    ASSERT_TRUE(mainRoom->InitMeeting());
    ASSERT_TRUE(mainRoom->RestoreMeeting());
    Observe(mainRoom, &calls);
    ASSERT_TRUE(core.WaitFor("OnUserEnter(" + Dec(kGroupMeetingUser) + ")")) << core.All();
  }
  void TearDown() override {
    auto* app = meetingcore::KQApplication::GetInstance();
    if (groupMeeting) app->DestoryMeetingApplication(groupMeeting);
    if (meeting) app->DestoryMeetingApplication(meeting);
    CloseRoom({&late});
    app->UnInit();
    platform::ProcessMainLoop().RunUntilIdle();
  }
  static void Observe(meetingcore::MeetingRoom* on, RoomActionCalls* recorder) {
    if (auto* group = dynamic_cast<mc::IGroupMeetingAction*>(on->GetAction(21))) {
      group->AddNotify(recorder);
      group->AddMainMeetingNotify(recorder);
    }
    if (auto* vote = dynamic_cast<mc::IMeetingVoteShareAction*>(on->GetAction(14))) vote->AddNotify(recorder);
  }
  bool Saw(const RoomActionCalls& recorder, const std::string& call) {
    return Pump([&] { return recorder.Saw(call); });
  }

  std::string link;
  meetingcore::IMeetingApplication* meeting = nullptr;
  meetingcore::IMeetingApplication* groupMeeting = nullptr;
  meetingcore::MeetingRoom* mainRoom = nullptr;
  RoomActionCalls calls;
  WindowsSide late;
};

TEST_F(GroupRoomInterop, AVoteAndItsTallyReachTheOtherSideBothWays) {
  // The core was in the room before the Windows client: the room knows it from the user
  // list the start-up road received, and takes its user-to-user messages.
  mc::RoomUserInfo known;
  EXPECT_TRUE(meeting->GetDataContainer()->GetUserManager()->CopyUser(kGroupCoreUser, &known));
  auto* vote = dynamic_cast<mc::IMeetingVoteShareAction*>(mainRoom->GetAction(14));
  ASSERT_NE(vote, nullptr);
  mc::VoteInfo ballot = LunchBallot();
  ballot.dwCreator = kGroupMeetingUser;
  ASSERT_TRUE(vote->StartVote(kGroupMeetingUser, {kGroupCoreUser}, ballot));
  EXPECT_TRUE(core.WaitFor("OnStartVote(9,7,Lunch \xe5\x8d\x88\xe9\xa4\x90,where,remember 1,users 0,Place:north=0/south=0/)"))
      << core.All();
  ASSERT_TRUE(vote->BroadVoteResult(kGroupMeetingUser, {kGroupCoreUser}, ballot));
  EXPECT_TRUE(core.WaitFor("OnBrdVoteResult(9,7,Lunch \xe5\x8d\x88\xe9\xa4\x90,where,remember 0,users 3,Place:north=2/south=0/)"))
      << core.All();

  CVoteInfo coreBallot;
  coreBallot.dwVoteID = 32;
  coreBallot.dwCreator = kGroupCoreUser;
  coreBallot.strName = "Dinner";
  CVoteItem coreItem;
  coreItem.dwType = 1;
  coreItem.strContent = "When";
  coreItem.lsOption = {{"six", 1}, {"seven", 3}};
  coreBallot.lsItem.push_back(coreItem);
  writer.WriteStartVote(kGroupCoreUser, {kGroupMeetingUser}, coreBallot);
  EXPECT_TRUE(Saw(calls, "StartVote(7,32,Dinner,1)")) << calls.All();
  coreBallot.dwUserCount = 4;
  writer.WriteBrdVoteResult(kGroupCoreUser, {kGroupMeetingUser}, coreBallot);
  EXPECT_TRUE(Saw(calls, "VoteResult(7,32,0)")) << calls.All();
}

// The group room is made by the Windows main room, entered through the switch road
// (SwitchMeeting over a meeting whose parent is the main one), and started: from then on
// the main meeting's session reaches the group room, which stores the main room's users
// and hands its notices to the main-meeting observers.
TEST_F(GroupRoomInterop, AClientInAGroupRoomHearsItsMainRoom) {
  auto* group = dynamic_cast<mc::IGroupMeetingAction*>(mainRoom->GetAction(21));
  ASSERT_NE(group, nullptr);
  mc::GroupRoomInfo made;
  made.strTheme = L"Team";
  made.nMaxUserCount = 4;
  made.mapUserRight = {{kGroupMeetingUser, 1}};
  ASSERT_TRUE(group->CreateGroupRoom({made}));
  ASSERT_TRUE(Saw(calls, "GroupRoomInvite(9,9001,1)")) << calls.All();
  EXPECT_TRUE(core.WaitFor("OnGroupRoomInfo(9001)")) << core.All();

  auto* app = meetingcore::KQApplication::GetInstance();
  ASSERT_TRUE(app->CreateMeeting(0, meeting, &groupMeeting));
  mc::MeetingDataContainer* groupData = groupMeeting->GetDataContainer();
  mc::RoomInfo target;
  target.dwRoomID = 9001;
  target.dwRoomUserID = kGroupMeetingUser;
  target.dwAppID = kGroupRoomApp;
  target.strRoomSrvNodeID = "group-9001";
  target.lsService.push_back({link, L"room"});
  groupData->GetMeetingConfig()->WriteRoomInfo(target);
  mc::LoginParam login;
  login.room_id = 9001;
  groupData->GetMeetingConfig()->WriteLoginParam(login);
  RoadRecorder switched;
  mc::IStartupMeetingAction* switchRoad = groupMeeting->GetStartupAction();
  switchRoad->AddStartupMeetingNotify(&switched);
  ASSERT_EQ(switchRoad->Startup(L""), mc::LPE_NONE);
  ASSERT_TRUE(Pump([&] { return switched.completed || switched.failed != 0; }));
  ASSERT_EQ(switched.failed, 0);
  switchRoad->Done();
  switchRoad->RemoveStartupMeetingNorify(&switched);

  mc::MeetingRoom* groupRoom = dynamic_cast<mc::MeetingApplication*>(groupMeeting)->Room();
  ASSERT_NE(groupRoom, nullptr);
  ASSERT_TRUE(groupRoom->InitMeeting());
  RoomActionCalls inGroup;
  Observe(groupRoom, &inGroup);
  groupRoom->StartMeetingCompleted();

  // A user enters the main room, the core's data state changes there, the core chats there.
  Enter(&late, kGroupLateUser);
  EXPECT_TRUE(Saw(inGroup, "MainUserEnter(10)")) << inGroup.All();
  writer.WriteUserDataState(kGroupCoreUser, 2);
  EXPECT_TRUE(Saw(inGroup, "MainUserState(1,7)")) << inGroup.All();
  ::ChatMsgInfo chat;
  chat.dwSrcUserID = kGroupCoreUser;
  chat.dwDstUserID = 0;
  chat.strText = "from the main room";
  ASSERT_TRUE(writer.WriteChatMsg(chat, nullptr));
  EXPECT_TRUE(Saw(inGroup, "MainChat(7,from the main room)")) << inGroup.All();

  mc::MeetingUserManager* mainUsers = meeting->GetDataContainer()->GetUserManager();
  mc::RoomUserInfo stored;
  ASSERT_TRUE(mainUsers->CopyUser(kGroupLateUser, &stored));
  ASSERT_TRUE(mainUsers->CopyUser(kGroupCoreUser, &stored));
  EXPECT_EQ(stored.bDataState, 2);
  EXPECT_FALSE(groupData->GetUserManager()->CopyUser(kGroupLateUser, &stored)) << "the group room's own table";
  EXPECT_FALSE(calls.Saw("MainChat(7,from the main room)")) << "the main room's own room no longer hears it";
}

}  // namespace
}  // namespace sessiontest
