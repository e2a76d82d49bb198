#pragma once
// A meeting joined through the meeting core's start-up road against the fake front and
// room server (tests/data/confserver/room-start.script: no role table yet), with its
// room made (InitMeeting) and an observer that records the room's calls as text. The
// server's own notices reach the room through Inject.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/FakeConfServer.h"
#include "tests/winsessions/CallLines.h"
#include "tests/winsessions/ProtocolKit.h"
#include "tests/winsessions/SessionKit.h"
#include "windows/client/meetingcore/MeetingApplication.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRoom.h"
#include "windows/client/meetingcore/MeetingUserManager.h"

namespace sessiontest {

// The room's observer calls, one line each, in order; only the pump's thread writes.
class RoomStateRecorder : public meetingcore::IMeetingStateNotify, public CallLines {
 public:
  void OnMeetingStarted(int started) override { Add("OnMeetingStarted(" + std::to_string(started) + ")"); }
  void OnRoomInfoState(uint32_t user, uint32_t flags, const meetingcore::RoomInfo& room) override {
    Add("OnRoomInfoState(" + N(user) + "," + N(flags) + ",Lock " + N(room.bLock) + ")");
  }
  void OnRoomLayout(const meetingcore::MeetingLayoutInfo& layout) override {
    Add("OnRoomLayout(" + N(layout.mapScreen.size()) + ")");
  }
  void OnUserEnter(const std::list<meetingcore::RoomUserInfo>& users) override {
    std::string ids;
    for (const auto& user : users) ids += (ids.empty() ? "" : ",") + N(user.dwUserID);
    Add("OnUserEnter(" + ids + ")");
  }
  void OnUserLeave(uint32_t user) override { Add("OnUserLeave(" + N(user) + ")"); }
  void OnUserState(uint32_t flags, const meetingcore::RoomUserInfo& user) override {
    Add("OnUserState(" + N(flags) + "," + N(user.dwUserID) + ")");
  }
  void OnUserVideoState(uint32_t flags, const meetingcore::RoomUserInfo& user, int channel) override {
    Add("OnUserVideoState(" + N(flags) + "," + N(user.dwUserID) + "," + std::to_string(channel) + ")");
  }
  void OnOperateRights(int result, const meetingcore::OperateRightsData& data) override {
    Add("OnOperateRights(" + std::to_string(result) + "," + std::to_string(data.nOperation) + ")");
  }
  void OnServerRecordError(uint32_t error) override { Add("OnServerRecordError(" + N(error) + ")"); }
  void OnCloseRoom() override { Add("OnCloseRoom"); }
  void OnMeetingSessionClosed() override { Add("OnMeetingSessionClosed"); }
  void OnGetWndStateReq(uint32_t user) override { Add("OnGetWndStateReq(" + N(user) + ")"); }
  void OnGetVideoPollingReq(uint32_t user) override { Add("OnGetVideoPollingReq(" + N(user) + ")"); }

 private:
  template <class T>
  static std::string N(T value) {
    return std::to_string(uint64_t(value));
  }
};

// Reports of the start-up road, as the user interface takes them.
struct RoadRecorder : meetingcore::IStartupMeetingNotify {
  void OnUserLogin(int32_t) override {}
  void OnLoginRoom(int32_t, const meetingcore::RoomInfo&) override {}
  void OnStartupProgress(int32_t) override {}
  void OnLoginMeetingRoom(int32_t result) override { failed = result; }
  void OnStartupComplete(int32_t) override { completed = true; }
  void OnSessionError(int32_t, int32_t) override { failed = -100; }
  void OnQueryRoomList(int32_t, const std::list<meetingcore::RoomInfo>&, bool) override {}
  bool completed = false;
  int failed = 0;
};

// Makes a meeting of room roomId and joins it through the meeting core's start-up road
// against the front server at link.
inline void JoinByStartupRoad(const std::string& link, uint32_t roomId, meetingcore::IMeetingApplication** meeting) {
  ASSERT_TRUE(meetingcore::KQApplication::GetInstance()->CreateMeeting(int(roomId), nullptr, meeting));
  meetingcore::IStartupMeetingAction* startup = (*meeting)->GetStartupAction();
  RoadRecorder road;
  startup->AddStartupMeetingNotify(&road);
  struct Unhook {
    meetingcore::IStartupMeetingAction* action;
    RoadRecorder* listener;
    ~Unhook() { action->RemoveStartupMeetingNorify(listener); }
  } unhook{startup, &road};
  ASSERT_TRUE(startup->SetStartupServerInfo(Wide(link)));
  meetingcore::LoginParam login;
  login.room_id = roomId;
  ASSERT_EQ(startup->ConnectServer(login, true), meetingcore::LPE_NONE);
  ASSERT_TRUE(Pump([&] { return road.completed || road.failed != 0; }));
  ASSERT_EQ(road.failed, 0);
  startup->Done();
}

// Set-up of one joined meeting; its room holds `observer`.
class JoinedRoom : public ::testing::Test {
 protected:
  static constexpr uint32_t kLocalUser = 5001;
  static constexpr uint32_t kRoomId = 801;

  void SetUp() override {
    ASSERT_TRUE(server.Start(20, SESSION_SECURITY_NONE));
    ASSERT_TRUE(server.Server().AddApplication(11, SESSION_SECURITY_NONE));
    std::string error;
    ASSERT_TRUE(server.LoadScript(std::string(CORVA_TEST_DATA) + "/confserver/room-start.script", &error)) << error;
    const std::string link = server.AddrLink();
    server.SetReplyPlaceholder("{self}", link.substr(4, link.size() - 5));

    ASSERT_NO_FATAL_FAILURE(JoinByStartupRoad(link, kRoomId, &meeting));
    data = meeting->GetDataContainer();
    room = dynamic_cast<meetingcore::MeetingApplication*>(meeting)->Room();
    ASSERT_NE(room, nullptr);
    for (const auto& command : server.Commands())
      if (command.commandId == 6501) roomSession = command.sessionId;
    ASSERT_NE(roomSession, 0);
    ASSERT_TRUE(room->InitMeeting());
    // The room takes the meeting session's events, as the user interface has it do
    // before the start.
    ASSERT_TRUE(room->RestoreMeeting());
    room->AddNotify(&observer);
  }
  void TearDown() override {
    if (meeting) meetingcore::KQApplication::GetInstance()->DestoryMeetingApplication(meeting);
    meetingcore::KQApplication::GetInstance()->UnInit();
    platform::ProcessMainLoop().RunUntilIdle();
  }

  // A notice of the room server to this meeting.
  void Inject(const std::string& xml) {
    ASSERT_EQ(server.Send(roomSession, xml, testsupport::ConfPacking::kStored), S_OK) << xml;
  }
  // Injects the xml, then a marker notice, and pumps until the room saw the marker:
  // whatever the xml did is done by then.
  void InjectAndSettle(const std::string& xml) {
    Inject(xml);
    const std::string marker = "OnServerRecordError(" + std::to_string(++m_markers) + ")";
    Inject(R"(<cmd id="6637"><ServerRecord><Error val=")" + std::to_string(m_markers) + R"("/></ServerRecord></cmd>)");
    ASSERT_TRUE(Pump([&] { return observer.Saw(marker); })) << xml << "\n" << observer.All();
  }
  // The role table: "speaker" (the local user) may send video; "attendee" audio, video
  // and the whiteboard marks.
  void InstallRoles(const std::string& speakerExtra = "") {
    InjectAndSettle(R"(<cmd id="6631"><RoleEnd/><Role><RoleCode val="speaker"/><Permissions><VideoCanBeBroadcasted val="1"/>)" +
                    speakerExtra +
                    R"(</Permissions></Role><Role><RoleCode val="attendee"/><Permissions><AudioCanBeBroadcasted val="1"/><VideoCanBeBroadcasted val="1"/></Permissions></Role></cmd>)");
  }
  // The texts of the commands with this id the server received, in order.
  std::vector<std::string> Sent(int32_t id) {
    std::vector<std::string> texts;
    for (const auto& command : server.Commands())
      if (command.commandId == id) texts.push_back(command.text);
    return texts;
  }
  // Commands arrive on the server's thread, which does not wake the main loop: pumps in
  // short slices.
  bool WaitSent(int32_t id, size_t count = 1) {
    for (int slice = 0; slice < 500; ++slice) {
      if (Sent(id).size() >= count) return true;
      Pump([] { return false; }, 20);
    }
    return Sent(id).size() >= count;
  }
  // Every command id the server received, for failure messages.
  std::string CommandIds() {
    std::string ids;
    for (const auto& command : server.Commands()) ids += std::to_string(command.commandId) + " ";
    return ids;
  }
  meetingcore::MeetingUserManager* Users() { return data->GetUserManager(); }
  meetingcore::RoomUserInfo User(uint32_t id) {
    meetingcore::RoomUserInfo user;
    EXPECT_TRUE(Users()->CopyUser(id, &user)) << id;
    return user;
  }

  KnownProduct product;
  testsupport::FakeConfServer server{Framework()};
  meetingcore::IMeetingApplication* meeting = nullptr;
  meetingcore::MeetingDataContainer* data = nullptr;
  meetingcore::MeetingRoom* room = nullptr;
  uint16_t roomSession = 0;
  RoomStateRecorder observer;

 private:
  uint32_t m_markers = 0;
};

// The joined meeting's room started, with the role table.
class RoomNotices : public JoinedRoom {
 protected:
  void SetUp() override {
    JoinedRoom::SetUp();
    if (HasFatalFailure()) return;
    room->StartMeetingCompleted();
    InstallRoles();
  }
};

}  // namespace sessiontest
