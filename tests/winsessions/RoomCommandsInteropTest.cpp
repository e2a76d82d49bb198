// The room-state and participant commands between the Windows codec and the conference
// core (CConfMsgProcessor writing, ConfMsgParser reading) in one fake room: what one
// side writes, the room relays, and the other side reads with the same values.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/ConfMsgParser.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/FakeRoomSessions.h"
#include "tests/winsessions/CoreCallRecorder.h"
#include "tests/winsessions/MeetingRoomKit.h"
#include "tests/winsessions/ProtocolKit.h"
#include "tests/winsessions/RoomInteropKit.h"
#include "tests/winsessions/SessionKit.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingApplication.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingServerProtocol.h"
#include "windows/client/meetingcore/ParticipantProtocol.h"
#include "windows/client/meetingcore/RoomStateProtocol.h"
#include "windows/client/meetingcore/SessionEventProcess.h"

namespace sessiontest {
namespace {

namespace Proto = meetingcore::MeetingServerProtocol;

// The expected call texts below spell these ids out as digits, 7 for the core and 8 for the
// Windows side, so a new value here means editing those strings as well.
constexpr uint16_t kInteropRoomApp = 23;
constexpr uint32_t kInteropRoom = 812;
constexpr uint32_t kCoreUser = 7;
constexpr uint32_t kWindowsUser = 8;

// Prints flags and bytes as numbers, true as 1. A negative value would wrap, -1 becoming
// 4294967295, which is why signed arguments below use std::to_string directly.
std::string D(uint32_t v) { return std::to_string(v); }

// The core's callbacks as text, called on the fake room's pump thread.
struct CoreRecorder final : CoreCallRecorder {
  void OnCloseRoom(int32_t reason) override { Add("OnCloseRoom(" + std::to_string(reason) + ")"); }
  // The fields run id, three flags, audio id and name, default device, then a ",key:name" part for
  // each video channel. User 8 with microphone 1 and camera 0 gives
  // "OnUserAVInfoState(8,1,1,1,1:Mic,0,0:Cam)"; without videos the text ends after the default
  // device.
  void OnUserAVInfoState(uint32_t id, bool a, bool v, bool d, const ::AudioChannel& audio, int32_t def,
                         const ::VideoChannelMap& videos) override {
    std::string names;
    for (const auto& [key, video] : videos) names += "," + D(key) + ":" + video.strName;
    Add("OnUserAVInfoState(" + D(id) + "," + D(a) + "," + D(v) + "," + D(d) + "," + D(audio.bID) + ":" +
        audio.strName + "," + std::to_string(def) + names + ")");
  }
  void OnUserDataState(uint32_t id, uint8_t state) override { Add("OnUserDataState(" + D(id) + "," + D(state) + ")"); }
  void OnUserAudioOutMute(uint32_t id, uint8_t mute) override {
    Add("OnUserAudioOutMute(" + D(id) + "," + D(mute) + ")");
  }
  // The state comes last although it is the first value in the Windows side's mediaShare
  // initializer; compare the expected "8,8,3,4,1" with {1, 0, 3, 4} in the test.
  void OnUserMediaShare(uint32_t s, uint32_t id, uint8_t a, uint8_t v, uint8_t st) override {
    Add("OnUserMediaShare(" + D(s) + "," + D(id) + "," + D(a) + "," + D(v) + "," + D(st) + ")");
  }
  void OnUserPrivateTalkState(uint32_t o, uint32_t id, uint32_t d, uint8_t st) override {
    Add("OnUserPrivateTalkState(" + D(o) + "," + D(id) + "," + D(d) + "," + D(st) + ")");
  }
  void OnSetRoomLock(uint8_t v) override { Add("OnSetRoomLock(" + D(v) + ")"); }
  void OnSetRoomMode(uint8_t v) override { Add("OnSetRoomMode(" + D(v) + ")"); }
  void OnSilentNotify() override { Add("OnSilentNotify"); }
  // The explicit std::string starts the chain, since a literal and a const char* can't be added to
  // each other.
  void OnRolePermissionNotify(const char* r, const char* p, bool s) override {
    Add(std::string("OnRolePermissionNotify(") + r + "," + p + "," + D(s) + ")");
  }
  void OnUserPermissionNotify(uint32_t id, const char* p, int32_t v) override {
    Add("OnUserPermissionNotify(" + D(id) + "," + p + "," + std::to_string(v) + ")");
  }
  void OnReceiveLanguage(uint32_t s, uint32_t id, const char* l) override {
    Add("OnReceiveLanguage(" + D(s) + "," + D(id) + "," + l + ")");
  }
};

// Puts the core and one Windows side into the same room. A test writes with one side and waits for
// the result on the other: the core writes through writer and is observed through core, while the
// Windows side writes through windows and is read with WindowsRead.
class RoomCommandsInterop : public CoreAndOneWindowsSide<CoreRecorder> {
 protected:
  // Both users are in the room before a test body starts, so the tests can write at once without
  // logging in themselves.
  void SetUp() override { EnterBoth(kInteropRoomApp, kInteropRoom, kCoreUser, kWindowsUser); }

  // Waits for the text instead of looking once, because the callbacks arrive on the pump thread
  // some time after the write has returned.
  bool CoreSaw(const std::string& call) { return core.WaitFor(call); }

  // These are references into the base class's side, not copies. They can be bound here because
  // base members are constructed before the members of this class.
  meetingcore::ServerMsgProcessor& windows = side.processor;
  CallbackLog& windowsLog = side.log;
  uint16_t& windowsSession = side.session;
};

// Reads the core user's entry, which SetUp already caused, then logs the core out and reads its
// departure.
TEST_F(RoomCommandsInterop, WindowsReadsTheCoreUserEnteringAndLeaving) {
  // A user record with an empty list is passed over, so front() below has an entry to return.
  auto entered = WindowsRead<meetingcore::UserEnterMsg>(6602, [](const meetingcore::UserEnterMsg& m) {
    return !std::get<0>(m.data).empty();
  });
  // The fatal check has to come before the dereference: a record that never arrives comes back as
  // null.
  ASSERT_NE(entered, nullptr);
  const auto& users = std::get<0>(entered->data);
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users.front().dwUserID, kCoreUser);
  EXPECT_EQ(users.front().detail.strDisplayName, L"mac");
  EXPECT_EQ(users.front().strRole, L"host");
  EXPECT_EQ(users.front().nTerminalType, 3);

  // The departure is written only after the entry has been checked, and the message that comes
  // back carries the bare user id rather than a tuple.
  writer.WriteLogoutReq(kCoreUser, kInteropRoom, "srv");
  auto left = WindowsRead<meetingcore::UserLeaveMsg>(6605, [](const meetingcore::UserLeaveMsg&) { return true; });
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->data, kCoreUser);
}

// Sends one Windows command after another and waits for the matching core callback before going
// on. The failure output is the core's whole call list, which shows what came instead.
TEST_F(RoomCommandsInterop, CoreReadsTheWindowsWriters) {
  meetingcore::AudioChannel audio;
  audio.bID = 1;
  audio.dwOperation = 1;
  audio.strName = L"Mic";
  meetingcore::VideoChannelMap videos;
  // operator[] creates channel 0. The map key and bID are set separately and have to agree by
  // hand; the expected text prints the key, not bID.
  videos[0].bID = 0;
  videos[0].dwOperation = 1;
  videos[0].strName = L"Cam";
  // The default device follows the channels here, whereas the core's own WriteUserAvInfo takes it
  // between audio and videos.
  ASSERT_TRUE(windows.SendProtocolMsg(&Proto::WriteUserAvInfo, kWindowsUser, &audio, &videos, int32_t(0)));
  EXPECT_TRUE(CoreSaw("OnUserAVInfoState(8,1,1,1,1:Mic,0,0:Cam)")) << core.All();

  meetingcore::RoomUserInfo user;
  user.dwUserID = kWindowsUser;
  user.bDataState = 2;
  user.bAudioOutMute = 1;
  // In the expected callback 3 and 4 keep their order and the leading 1 moves to the end. The 0
  // doesn't appear; the ids there are both 8.
  user.mediaShare = {1, 0, 3, 4};
  // Only the peer and the state are filled in. The first 8 in the expected private talk text isn't
  // set in this record.
  user.privateTalk.dwDstUserID = kCoreUser;
  user.privateTalk.bState = 2;
  // The mask chooses which fields of the record are written: 0x1 the data state, 0x8 the media
  // share, 0x10 the audio-out mute and 0x20 the private talk, together 0x39. One command thus ends
  // in four separate core callbacks, and a field without its bit would not be announced.
  ASSERT_TRUE(windows.SendProtocolMsg(&Proto::WriteUserState, uint32_t(0x1 | 0x8 | 0x10 | 0x20), user));
  EXPECT_TRUE(CoreSaw("OnUserDataState(8,2)")) << core.All();
  EXPECT_TRUE(CoreSaw("OnUserAudioOutMute(8,1)")) << core.All();
  EXPECT_TRUE(CoreSaw("OnUserMediaShare(8,8,3,4,1)")) << core.All();
  EXPECT_TRUE(CoreSaw("OnUserPrivateTalkState(8,8,7,2)")) << core.All();

  meetingcore::RoomInfo flags;
  flags.bLock = 1;
  flags.bMode = 2;
  // Bit 0x1 stands for the lock and 0x2 for the mode, so this single write with 0x3 yields two
  // callbacks.
  ASSERT_TRUE(windows.SendProtocolMsg(&Proto::WriteRoomState, uint32_t(0x1 | 0x2), flags));
  EXPECT_TRUE(CoreSaw("OnSetRoomLock(1)")) << core.All();
  EXPECT_TRUE(CoreSaw("OnSetRoomMode(2)")) << core.All();

  ASSERT_TRUE(windows.SendProtocolMsg(&Proto::WriteCmdSilent, kWindowsUser));
  EXPECT_TRUE(CoreSaw("OnSilentNotify")) << core.All();

  // The first permission set is the granted one and reaches the core as 1; names in the second set
  // arrive as 0, as the next call shows with Video. Swapping the two arguments would compile and
  // reverse the meaning.
  ASSERT_TRUE(windows.SendProtocolMsg(&Proto::WriteSetRolePermission, std::list<std::wstring>{L"host"},
                                      std::set<std::wstring>{L"Chat"}, std::set<std::wstring>{}));
  EXPECT_TRUE(CoreSaw("OnRolePermissionNotify(host,Chat,1)")) << core.All();
  ASSERT_TRUE(windows.SendProtocolMsg(&Proto::WriteSetUserPermission, kCoreUser, std::set<std::wstring>{},
                                      std::set<std::wstring>{L"Video"}));
  EXPECT_TRUE(CoreSaw("OnUserPermissionNotify(7,Video,0)")) << core.All();

  // The call names only the receiver, 7. The leading 8 in the expected text is the writing side's
  // id.
  ASSERT_TRUE(windows.SendProtocolMsg(&Proto::WriteReceiveLanguage, kCoreUser, std::wstring(L"en")));
  EXPECT_TRUE(CoreSaw("OnReceiveLanguage(8,7,en)")) << core.All();

  // The core's callback has room for the reason alone, so the text "bye" travels along but is not
  // checked.
  ASSERT_TRUE(windows.SendProtocolMsg(&Proto::WriteCloseRoom, int32_t(4), std::wstring(L"bye")));
  EXPECT_TRUE(CoreSaw("OnCloseRoom(4)")) << core.All();
}

// The reverse direction: the core's writer sends and the Windows codec's typed messages are
// compared field by field.
TEST_F(RoomCommandsInterop, WindowsReadsTheCoreWriters) {
  ::AudioChannel audio;
  // The leading :: selects the core's structs, with nOperation and narrow strings. The meetingcore
  // types of the same names have dwOperation and wide strings, so "Mic" written here is read back
  // as L"Mic".
  audio.bID = 2;
  audio.nOperation = 1;
  audio.strName = "Mic";
  audio.bHasAudio = 1;
  std::map<uint32_t, ::VideoChannel> videos;
  videos[1].bID = 1;
  videos[1].nOperation = 2;
  videos[1].strName = "Cam";
  writer.WriteUserAvInfo(kCoreUser, audio, 0, videos);
  auto devices = WindowsRead<meetingcore::UserAVInfoMsg>(6608, [](const meetingcore::UserAVInfoMsg&) { return true; });
  ASSERT_NE(devices, nullptr);
  // The bindings follow the tuple's order, where the two presence flags are values of their own
  // beside the channels and the default device comes last.
  const auto& [id, hasAudio, readAudio, hasVideo, readVideos, defDev] = devices->data;
  EXPECT_EQ(id, kCoreUser);
  EXPECT_EQ(hasAudio, 1);
  EXPECT_EQ(readAudio.bID, 2);
  EXPECT_EQ(readAudio.strName, L"Mic");
  EXPECT_EQ(hasVideo, 1);
  // Checked fatally first, because at(1) throws when the key is absent.
  ASSERT_EQ(readVideos.count(1), 1u);
  EXPECT_EQ(readVideos.at(1).strName, L"Cam");
  EXPECT_EQ(readVideos.at(1).dwOperation, 2u);
  EXPECT_EQ(defDev, 0);

  writer.WriteUserDataState(kCoreUser, 2);
  // Command 6609 carries several kinds of user state, so the mask in the record has to be tested
  // to find the wanted kind.
  auto data = WindowsRead<meetingcore::UserStateMsg>(6609, [](const meetingcore::UserStateMsg& m) {
    return std::get<0>(m.data) & 0x1;
  });
  ASSERT_NE(data, nullptr);
  // Demands the exact mask: the core's data state writer must not announce a change of the other
  // fields.
  EXPECT_EQ(std::get<0>(data->data), 0x1u);
  EXPECT_EQ(std::get<1>(data->data).dwUserID, kCoreUser);
  EXPECT_EQ(std::get<1>(data->data).bDataState, 2);
  EXPECT_EQ(std::get<1>(data->data).dwOperator, kCoreUser) << "the room names the sender";

  writer.WriteUserPrivateTalkState(kCoreUser, kWindowsUser, 2);
  // The earlier data state came under the same command number; testing 0x20 keeps that record from
  // being taken for the private talk.
  auto talk = WindowsRead<meetingcore::UserStateMsg>(6609, [](const meetingcore::UserStateMsg& m) {
    return std::get<0>(m.data) & 0x20;
  });
  ASSERT_NE(talk, nullptr);
  EXPECT_EQ(std::get<1>(talk->data).privateTalk.dwOptUserID, kCoreUser);
  EXPECT_EQ(std::get<1>(talk->data).privateTalk.dwDstUserID, kWindowsUser);
  EXPECT_EQ(std::get<1>(talk->data).privateTalk.bState, 2);

  writer.WriteRoomLock(1);
  // In a room state record the sender comes first and the mask second, while a user state record
  // starts with its mask. Mixing up the indexes would test an id's bits.
  auto lock = WindowsRead<meetingcore::RoomStateMsg>(6610, [](const meetingcore::RoomStateMsg& m) {
    return std::get<1>(m.data) & 0x1;
  });
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(std::get<1>(lock->data), 0x1u);
  EXPECT_EQ(std::get<2>(lock->data).bLock, 1);
  EXPECT_EQ(std::get<0>(lock->data), kCoreUser);
  writer.WriteRoomMode(2);
  // The lock record above is also a 6610, but its mask is exactly 0x1, so testing 0x2 passes over
  // it.
  auto mode = WindowsRead<meetingcore::RoomStateMsg>(6610, [](const meetingcore::RoomStateMsg& m) {
    return std::get<1>(m.data) & 0x2;
  });
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(std::get<2>(mode->data).bMode, 2);
}


// A Windows meeting that came into the room by its start-up road (front login, room
// login, the room server named by the front server) beside the core: it writes through
// its data container and reads with its own meeting session.
class RoomCommandsMeetingInterop : public ::testing::Test {
 protected:
  // Differs from the core's 7, and appears as the literal 9 in the expected texts of this
  // fixture's tests.
  static constexpr uint32_t kMeetingUser = 9;

  // Scripts the server, brings the core in, and then lets a real meeting run its login sequence
  // against the script. A failed ASSERT ends the set-up early; the test body is then skipped but
  // TearDown still runs.
  void SetUp() override {
    room = std::make_unique<testsupport::FakeRoomSessions>(Framework(), Components().GetSessionManager(), 10000);
    ASSERT_TRUE(room->Start(11));
    testsupport::FakeConfServer& server = room->Server();
    ASSERT_TRUE(server.Server().AddApplication(20, SESSION_SECURITY_NONE));
    using testsupport::FakeConfReply;
    // The front login's answer, the first of the scripted replies. They have to be in place before
    // ConnectServer, as the meeting starts asking from there.
    server.OnCommand(30000, {FakeConfReply{R"(<cmd id="30001"><Result val="0"/><LocalUserID val="4001"/>)"
                                           R"(<LocalNodeID val="node-1"/></cmd>)"}});
    // Sends the meeting on to room 812 as user 9. The address given for the room server is a
    // placeholder that later becomes this same fake server, so one server plays both parts.
    server.OnCommand(30004, {FakeConfReply{"<cmd id=\"30005\"><Result val=\"0\"/><RoomNodeID val=\"room-node\"/>"
                                           "<RoomID val=\"" + D(kInteropRoom) + "\"/><RoomUserID val=\"" +
                                           D(kMeetingUser) + "\"/><RoomSrvNodeID val=\"srv\"/><Token val=\"tok\"/>"
                                           "<Server><SrvAddr val=\"TCP:{self};\"/><SrvName val=\"room\"/></Server>"
                                           "</cmd>"}});
    server.OnCommand(30010, {FakeConfReply{R"(<cmd id="30011"/>)"}});
    // The room login gets two answers in this order: the compressed login result, then a role
    // table that ends without having listed a role.
    server.OnCommand(6501, {FakeConfReply{R"(<cmd id="6601" ver="3.0"><Result val="0"/><RoomInfo><Name val="Blue"/>)"
                                          R"(</RoomInfo></cmd>)",
                                          testsupport::ConfPacking::kCompressed},
                            FakeConfReply{R"(<cmd id="6631"><RoleEnd/></cmd>)"}});
    const std::string link = server.AddrLink();
    // Cuts the four characters of "TCP:" and the closing ";" off the link, because the reply above
    // puts its own around {self}. "TCP:X;" has six characters, so substr(4, 1) leaves "X".
    server.SetReplyPlaceholder("{self}", link.substr(4, link.size() - 5));
    // Both users are described to the server before either of them logs in.
    server.SetRoomUser(kCoreUser, RoomUserXml(kCoreUser, "mac"));
    server.SetRoomUser(kMeetingUser, RoomUserXml(kMeetingUser, "meet"));

    const uint16_t coreSession = room->Open(&core);
    ASSERT_NE(coreSession, 0);
    ASSERT_TRUE(writer.Init(Components().GetSessionManager()));
    writer.SetSessionID(coreSession);
    // The core goes in first and its entry is waited for, so that the OnUserEnter(9) at the end
    // comes to a core already in the room.
    writer.WriteLoginReq(1, 1, "srv", kInteropRoom, kCoreUser, 0, "mac", 1, "", 0, "", {0, 0}, 0, "");
    ASSERT_TRUE(core.WaitFor("OnUserEnter()")) << core.All();

    ASSERT_TRUE(meetingcore::KQApplication::GetInstance()->CreateMeeting(int(kInteropRoom), nullptr, &meeting));
    meetingcore::IStartupMeetingAction* startup = meeting->GetStartupAction();
    // The observer is added before connecting so that an early result can't be missed.
    startup->AddStartupMeetingNotify(&road);
    ASSERT_TRUE(startup->SetStartupServerInfo(Wide(link)));
    meetingcore::LoginParam login;
    login.room_id = kInteropRoom;
    ASSERT_EQ(startup->ConnectServer(login, true), meetingcore::LPE_NONE);
    // ConnectServer's return only tells that the attempt began. Waiting for either outcome lets a
    // refused login end the wait at once, and the next line then tells the two apart.
    ASSERT_TRUE(Pump([&] { return road.completed || road.failed != 0; }));
    ASSERT_EQ(road.failed, 0);
    // The meeting session's records come here from now on, as they would to the room.
    meeting->GetDataContainer()->MeetingServer().SetCallback([this](int, meetingcore::SessionData* data) {
      // Calls without data or without a decoded message are dropped, so seen holds only entries
      // that can be searched by type. The lambda keeps this and must not be called once the
      // fixture is gone.
      if (data && data->message) seen.push_back({SESSION_EVENT_DATA, data->sessionId, data->commandId, data->message});
    });
    startup->Done();
    startup->RemoveStartupMeetingNorify(&road);
    // From here on both sides know of each other, which the tests rely on.
    ASSERT_TRUE(core.WaitFor("OnUserEnter(9)")) << core.All();
  }
  // Stops the writers and the application before closing the room they talk to.
  void TearDown() override {
    writer.Uninit();
    meetingcore::KQApplication::GetInstance()->UnInit();
    if (room) room->CloseAll();
    // Done by hand because core is declared after room and would be destroyed before it, although
    // the room was given a pointer to core when the session was opened.
    room.reset();
    // Runs what is still queued on the main loop while the members such tasks may refer to still
    // exist.
    platform::ProcessMainLoop().RunUntilIdle();
  }

  // Passes a protocol writer and its arguments on to the data container. The arguments are taken
  // by value, but for the audio and video channels that copies just the pointer, so the pointees
  // must outlive the call.
  template <class Writer, class... Args>
  bool Send(Writer write, Args... args) {
    return meeting->GetDataContainer()->SendProtocolMsg(write, args...);
  }
  // The first record of this command the meeting read that matches.
  template <class Message>
  std::shared_ptr<Message> MeetingRead(uint32_t command, const std::function<bool(const Message&)>& match) {
    return PumpForMessage(seen, command, match);
  }

  KnownProduct product;
  std::unique_ptr<testsupport::FakeRoomSessions> room;
  CoreRecorder core;
  CConfMsgProcessor writer;
  // Filled in by CreateMeeting and not deleted here; TearDown leaves its end to the application's
  // UnInit.
  meetingcore::IMeetingApplication* meeting = nullptr;
  RoadRecorder road;
  std::vector<Seen> seen;  // the application pump's thread only
};

// Repeats the Windows writers' checks through a complete meeting. The expected texts therefore
// have 9 where the codec-only test has 8.
TEST_F(RoomCommandsMeetingInterop, TheCoreReadsTheMeetingsWriters) {
  meetingcore::RoomUserInfo user;
  user.dwUserID = kMeetingUser;
  user.bDataState = 2;
  user.bAudioOutMute = 1;
  // The mask 0x11 announces just the data state and the audio-out mute; the record's other fields
  // stay at home.
  ASSERT_TRUE(Send(&Proto::WriteUserState, uint32_t(0x1 | 0x10), user));
  EXPECT_TRUE(core.WaitFor("OnUserDataState(9,2)")) << core.All();
  EXPECT_TRUE(core.WaitFor("OnUserAudioOutMute(9,1)")) << core.All();

  meetingcore::AudioChannel audio;
  audio.bID = 1;
  audio.dwOperation = 1;
  audio.strName = L"Mic";
  meetingcore::VideoChannelMap videos;
  videos[0].bID = 0;
  videos[0].dwOperation = 1;
  videos[0].strName = L"Cam";
  ASSERT_TRUE(Send(&Proto::WriteUserAvInfo, kMeetingUser, &audio, &videos, int32_t(0)));
  EXPECT_TRUE(core.WaitFor("OnUserAVInfoState(9,1,1,1,1:Mic,0,0:Cam)")) << core.All();

  meetingcore::RoomInfo flags;
  flags.bLock = 1;
  ASSERT_TRUE(Send(&Proto::WriteRoomState, uint32_t(0x1), flags));
  EXPECT_TRUE(core.WaitFor("OnSetRoomLock(1)")) << core.All();
  ASSERT_TRUE(Send(&Proto::WriteCmdSilent, kMeetingUser));
  EXPECT_TRUE(core.WaitFor("OnSilentNotify")) << core.All();
  // The sets are filled the other way round from the codec-only test: Chat is now withdrawn and
  // arrives as 0, and Video below is granted and arrives as 1.
  ASSERT_TRUE(Send(&Proto::WriteSetRolePermission, std::list<std::wstring>{L"host"}, std::set<std::wstring>{},
                   std::set<std::wstring>{L"Chat"}));
  EXPECT_TRUE(core.WaitFor("OnRolePermissionNotify(host,Chat,0)")) << core.All();
  ASSERT_TRUE(Send(&Proto::WriteSetUserPermission, kCoreUser, std::set<std::wstring>{L"Video"},
                   std::set<std::wstring>{}));
  EXPECT_TRUE(core.WaitFor("OnUserPermissionNotify(7,Video,1)")) << core.All();
  ASSERT_TRUE(Send(&Proto::WriteReceiveLanguage, kCoreUser, std::wstring(L"fr")));
  EXPECT_TRUE(core.WaitFor("OnReceiveLanguage(9,7,fr)")) << core.All();
  ASSERT_TRUE(Send(&Proto::WriteCloseRoom, int32_t(2), std::wstring(L"done")));
  EXPECT_TRUE(core.WaitFor("OnCloseRoom(2)")) << core.All();
}

// Here the core writes and the meeting's own session decodes; the records are those collected in
// seen by the callback from SetUp.
TEST_F(RoomCommandsMeetingInterop, TheMeetingReadsTheCoresWritersAndItsLeaving) {
  writer.WriteRoomLock(1);
  auto lock = MeetingRead<meetingcore::RoomStateMsg>(6610, [](const meetingcore::RoomStateMsg& m) {
    return std::get<1>(m.data) & 0x1;
  });
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(std::get<0>(lock->data), kCoreUser);
  EXPECT_EQ(std::get<1>(lock->data), 0x1u);
  EXPECT_EQ(std::get<2>(lock->data).bLock, 1);

  writer.WriteUserDataState(kCoreUser, 2);
  auto data = MeetingRead<meetingcore::UserStateMsg>(6609, [](const meetingcore::UserStateMsg& m) {
    return std::get<0>(m.data) & 0x1;
  });
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::get<1>(data->data).dwUserID, kCoreUser);
  EXPECT_EQ(std::get<1>(data->data).bDataState, 2);

  ::AudioChannel audio;
  // Audio id 3 and video id 2 differ on purpose of the check, so a mix-up of the two channels
  // would fail.
  audio.bID = 3;
  audio.nOperation = 1;
  audio.strName = "Mic";
  audio.bHasAudio = 1;
  std::map<uint32_t, ::VideoChannel> videos;
  videos[2].bID = 2;
  videos[2].nOperation = 1;
  videos[2].strName = "Cam";
  writer.WriteUserAvInfo(kCoreUser, audio, 0, videos);
  auto devices = MeetingRead<meetingcore::UserAVInfoMsg>(6608, [](const meetingcore::UserAVInfoMsg&) { return true; });
  ASSERT_NE(devices, nullptr);
  const auto& [id, hasAudio, readAudio, hasVideo, readVideos, defDev] = devices->data;
  EXPECT_EQ(id, kCoreUser);
  EXPECT_EQ(hasAudio, 1);
  EXPECT_EQ(readAudio.bID, 3);
  EXPECT_EQ(hasVideo, 1);
  ASSERT_EQ(readVideos.count(2), 1u);
  EXPECT_EQ(readVideos.at(2).strName, L"Cam");
  // The writing side never set a has-video flag on the channel, yet the decoded one reports 1.
  EXPECT_EQ(readVideos.at(2).bHasVideo, 1);

  // The core's logout comes after its other writes, which need it to be in the room.
  writer.WriteLogoutReq(kCoreUser, kInteropRoom, "srv");
  auto left = MeetingRead<meetingcore::UserLeaveMsg>(6605, [](const meetingcore::UserLeaveMsg&) { return true; });
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->data, kCoreUser);
}

}  // namespace
}  // namespace sessiontest
