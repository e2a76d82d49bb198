// Room entry and exit with the fake component kit under the real framework: the order
// of the component calls, the logouts each fake server hears on its own session, and
// that exit leaves no component, reference or framework object behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVncMP/IVncViewMP.h"
#include "multiwhiteboard/IRemoteFileConvert.h"
#include "clientcommon/meetingcore/CAvDeviceManager.h"
#include "clientcommon/meetingcore/CConfRecorder.h"
#include "clientcommon/meetingcore/CommonMsgHandler.h"
#include "clientcommon/meetingcore/MediaParamRecords.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/MsgMgr.h"
#include "clientcommon/meetingcore/PointerReleaseUtil.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/frameunknown.h"
#include "gantrel/framework/iwlog.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/SessionTypes.h"
#include "platform/main_loop.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/SessionEventPump.h"
#include "tests/support/TextLogRecorder.h"

namespace containertest {

namespace roomentry {

// These ids reappear as text in the expected traces, for example 5001 and 11 in
// "LoginOldGw(guid,5001,77,11,...)". Changing one means changing those strings as well.
constexpr uint32_t kLocalUser = 5001;
constexpr uint32_t kGroupId = 70;
constexpr uint16_t kAppId = 11;
constexpr uint32_t kWaitMs = 10000;

using testsupport::FakeConfServer;

// Runs the main loop in slices of five milliseconds until the condition holds. The condition is
// asked again after the deadline, so success during the last slice is not reported as a timeout.
bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    platform::ProcessMainLoop().PumpFor(5);
  }
  return true;
}

// Catches bus messages of one id on the main loop.
class BusCatcher final : public MsgHandler {
 public:
  explicit BusCatcher(uint32_t msgId) : m_msgId(msgId) {
    // Messages still queued from an earlier test are delivered before the handler is registered,
    // so they cannot be taken for this test's result.
    platform::ProcessMainLoop().RunUntilIdle();
    MsgMgr::GetInstance()->RegisterHandler(this);
  }
  ~BusCatcher() override { MsgMgr::GetInstance()->UnregisterHandler(this); }
  bool HandleMsg(HandlerMsg* msg) override {
    if (msg->msgId == m_msgId) codes.push_back(msg->code);
    return false;
  }
  std::vector<uint64_t> codes;

 private:
  uint32_t m_msgId;
};

// The position after `expected` appears in `calls` in order, each at or after `from`;
// the first missing one otherwise.
::testing::AssertionResult InOrder(const std::vector<std::string>& calls, const std::vector<std::string>& expected) {
  // Other calls may lie between the expected ones. With calls {a,b,c} the list {a,c} passes, while
  // {c,a} fails because the search for a starts after c.
  size_t at = 0;
  for (const std::string& want : expected) {
    const auto found = std::find(calls.begin() + long(at), calls.end(), want);
    if (found == calls.end()) {
      // The whole trace goes into the failure text, since the name of the absent call alone does
      // not show where the order broke.
      std::string all;
      for (const std::string& call : calls) all += "  " + call + "\n";
      return ::testing::AssertionFailure() << "missing in order: " << want << "\ntrace:\n" << all;
    }
    // The search resumes one past the match, so a call that is expected twice must really appear
    // twice.
    at = size_t(found - calls.begin()) + 1;
  }
  return ::testing::AssertionSuccess();
}

class RoomEntry : public ContainerFixture {
 protected:
  // The order matters. The exit runs while the pump and servers are still up, so logouts have
  // sessions to travel on; then the pump stops, the servers go and the base fixture finishes.
  // Tests that already left the room get a second ExitRoom here, so the call must tolerate
  // repetition.
  void TearDown() override {
    // Log recorders are locals of the test bodies and are gone by now. The core must drop its
    // pointer before the exit below writes log lines.
    meetingcore::SetCoreLog(nullptr);
    if (m_container) m_container->ExitRoom();
    // The pump's callback uses m_mutex and m_created, which are declared after m_pump and so are
    // destroyed before it. Stopping it here keeps the callback from running during that
    // destruction.
    if (m_pump) m_pump->Stop();
    m_servers.clear();
    ContainerFixture::TearDown();
  }

  // The server is started on the first request for a name and reused afterwards. The map holds it
  // by pointer, so a returned reference stays valid when more servers are added.
  FakeConfServer& Server(const std::string& name) {
    auto& server = m_servers[name];
    if (!server) {
      server = std::make_unique<FakeConfServer>(m_container->GetComponentFactory());
      EXPECT_TRUE(server->Start(kAppId, SESSION_SECURITY_NONE));
    }
    return *server;
  }

  // Creating a session returns an id at once, but the session is usable just after its CREATED
  // event. The method waits for that event, so callers may send on the returned id straight away.
  uint16_t Connect(FakeConfServer& server) {
    if (!m_pump) {
      m_pump = std::make_unique<testsupport::SessionEventPump>(
          m_container->GetSessionManager(), [this](uint32_t, SESSION_EVENT2* event) {
            // The pump's callback and the waiting test both touch m_created, hence the lock. The
            // set also keeps an event that arrives before CreateSession2 has returned its id.
            std::lock_guard<std::mutex> hold(m_mutex);
            if (event->type == SESSION_EVENT_CREATED) m_created.insert(event->sessionid);
          });
    }
    const WBASE_NOTIFY notify = m_pump->Notify();
    const uint16_t id = m_container->GetSessionManager()->CreateSession2(server.AddrLink().c_str(), 0, kAppId, &notify, 0);
    EXPECT_NE(id, 0);
    EXPECT_TRUE(WaitUntil([&] {
      std::lock_guard<std::mutex> hold(m_mutex);
      return m_created.count(id) > 0;
    })) << "the session did not come up";
    return id;
  }

  // The session manager can describe a session just as long as it knows it, so a failed query is
  // read as closed.
  bool IsOpen(uint16_t id) {
    SESSION_INFO info{};
    return SUCCEEDED(m_container->GetSessionManager()->GetSessionInfo(id, &info));
  }

  std::vector<int32_t> CommandIds(FakeConfServer& server, size_t count) {
    // The wait is for at least `count` commands, but all those received are returned. A surplus
    // logout therefore makes the caller's comparison fail.
    EXPECT_TRUE(server.WaitForCommands(count, kWaitMs));
    std::vector<int32_t> ids;
    for (const auto& command : server.Commands()) ids.push_back(command.commandId);
    return ids;
  }

  // The client configuration, changed by `change`.
  void ChangeClient(const std::function<void(ClientConfig*)>& change) {
    // The configuration is read into a copy, changed and written back whole. Fields that `change`
    // does not touch keep their values.
    ClientConfig client;
    m_container->GetClientConfig(&client);
    change(&client);
    m_container->GetConfConfig()->SetClientConfig(client);
  }

  // What the room login reply leaves in the container.
  void FillRoom() {
    CConfDataContainer& c = *m_container;
    c.SetLocalUserID(kLocalUser);
    c.SetLocalNodeID("local-node");
    // The user manager keeps its own local user id beside the container's. It must match the user
    // added below, or GetLocalUser would not find the record that later steps read and modify.
    c.m_userMgr.SetLocalUserID(kLocalUser);
    RoomUserInfo user;
    user.dwUserID = kLocalUser;
    c.m_userMgr.AddUser(user);
    c.m_curRoomInfo.dwRoomID = 500;
    c.m_curRoomInfo.strRoomName = "Main room";
    c.m_curRoomInfo.strRoomNodeID = "room-node";
    c.m_curRoomInfo.strRoomSrvNodeID = "room-srv-node";
    c.m_curRoomInfo.dwRoomUserID = kLocalUser;
    c.m_curRoomInfo.wRoomAppID = kAppId;
    // Each server record has its own application id, check code and port (11, 77 and 2 for audio
    // and video; 12, 88 and 3 for screen sharing), so a trace shows at once if a component was
    // given the wrong record.
    c.m_roomService.avServer = {kAppId, 77, "TCP:127.0.0.1:2;", {}};
    c.m_roomService.vncServer = {12, 88, "TCP:127.0.0.1:3;", {}};
    // Shows up as "0000ABCD" in the traced StartHost and StartView calls.
    c.m_roomService.vncServer.guid.Data1 = 0xABCD;
    c.m_roomService.wbDocServer = {13, 99, "TCP:127.0.0.1:4;", {}};
    c.m_roomService.filesServer = {14, 0, "TCP:127.0.0.1:5;", {}};
    LoginParam login;
    // The trace masks these strings, so the distinct values let the test compare them through the
    // fake's LoginSecrets instead.
    login.strLastUserName = "alice";
    login.strLastNickName = "Al";
    login.strUserPassword = "user-pw";
    login.strRoomPassword = "room-pw";
    login.token = "tok";
    login.nUserLoginType = 3;
    c.SetLoginInfoToCache(login);
  }

  // The start-up action's entry steps, in its order.
  void Enter(const WBASE_NOTIFY* mediaNotify) {
    CConfDataContainer& c = *m_container;
    // The tunnel is chosen and joined before the components exist. A failed assertion here ends
    // just this helper, so the calling test goes on with a partly entered room.
    ASSERT_TRUE(c.UpdateMeetingOnlineStatus(true));
    ASSERT_TRUE(c.CreateComponent());
    c.LoginMediaAVMP(mediaNotify);
    // The file manager must come before the whiteboard, which is initialised with it.
    c.InitFileComponent();
    c.InitWBComponent();
    c.UpdateAudioDevice();
    // Capture starts just when the machine reports a capture device, while playback below does not
    // depend on one.
    if (IAudioDevice* audio = c.GetAudioDevice(); audio && audio->GetCapDevicesCount() > 0) c.StartAudioCapture();
    c.StartAudioPlayer();
    c.UpdateAudioDeviceParam();
    // Comes last because it hands the audio device to the media processor as a source and then
    // binds the recorder to the container, so both components must already be there.
    c.InitRecordComponent();
  }

  // Every room component member is null.
  void ExpectNoComponent() {
    CConfDataContainer& c = *m_container;
    EXPECT_EQ(c.GetAudioDevice(), nullptr);
    EXPECT_EQ(c.GetVideoDeviceCount(), 0);
    EXPECT_EQ(c.m_pRemoteVideoRenderMgr, nullptr);
    EXPECT_EQ(c.m_pRemoteVncRenderMgr, nullptr);
    EXPECT_EQ(c.m_pMultiAVMP, nullptr);
    EXPECT_EQ(c.m_pFileManager, nullptr);
    EXPECT_EQ(c.m_pWhiteBoard, nullptr);
    EXPECT_EQ(c.m_pWBGraphicsHelper, nullptr);
    EXPECT_EQ(c.m_pRemoteFileConvert, nullptr);
    EXPECT_EQ(c.m_pVncHost, nullptr);
    EXPECT_EQ(c.m_pVncView, nullptr);
    EXPECT_EQ(c.m_pVncHostAudioDevice, nullptr);
    // The recorder object itself outlives the room. What has to be gone is its binding to the
    // container.
    EXPECT_EQ(c.m_recorder->BoundContainer(), nullptr);
  }

  // What the core still holds of the kit, the online manager's connections aside.
  std::vector<std::string> RoomComponentsHeld() {
    std::vector<std::string> held;
    // Searching backwards from position 0 tests for a prefix. The connections belong to the online
    // manager, which outlives a room, so they are left out. Tags are returned instead of a count,
    // and a failure then names what is still held.
    for (const std::string& tag : kit.StillHeld())
      if (tag.rfind("JwpConnection#", 0) != 0) held.push_back(tag);
    return held;
  }

  testsupport::FakeComponents kit;
  std::map<std::string, std::unique_ptr<FakeConfServer>> m_servers;
  std::unique_ptr<testsupport::SessionEventPump> m_pump;
  // Guards m_created, which is filled from the session event callback.
  std::mutex m_mutex;
  std::set<uint16_t> m_created;
};

// Every command the server heard came on one session.
bool OneSession(FakeConfServer& server) {
  // A server that heard nothing gives an empty set and therefore false, so the check cannot pass
  // by silence.
  std::set<uint16_t> ids;
  for (const auto& command : server.Commands()) ids.insert(command.sessionId);
  return ids.size() == 1;
}

TEST_F(RoomEntry, EntryFollowsTheOrderAndExitReleasesEverything) {
  Start();
  CConfDataContainer& c = *m_container;
  // Two servers give the login session and the room session separate ears, so each logout can be
  // traced to the session it was sent on.
  FakeConfServer& front = Server("front");
  FakeConfServer& room = Server("room");
  const uint16_t frontSession = Connect(front);
  const uint16_t roomSession = Connect(room);
  c.SetLoginSessionID(frontSession);
  c.SetMainSessionID(roomSession);
  FillRoom();
  BusCatcher media(BUS_MSG_AVMP_LOGIN);
  WBASE_NOTIFY mediaNotify;
  // This notify is what turns the media login result into the bus message that the catcher above
  // listens for.
  c.m_pCommonMsgHandler->GetMediaNotify(&mediaNotify);
  kit.Trace().Clear();

  Enter(&mediaNotify);
  const std::vector<std::string> calls = kit.Trace().Calls();
  const std::string folder = DataFolder() + "/";
  // The order carries dependencies. The media processor is initialised with the audio device and
  // both render managers, so those are created first; the whiteboard takes the file manager, and
  // its graphics helper takes the board. The file manager is logged out once before it logs in.
  EXPECT_TRUE(InOrder(calls, {
      "JwpConnection#1.LoginOldGw(guid,5001,77,11,TCP:127.0.0.1:2;)",
      "Kit.Create(AudioDevice)",
      "Kit.Create(VideoDevice#0)",
      "Kit.Create(VideoRenderManager)",
      "Kit.Create(VNCRenderManager)",
      "Kit.Create(MultiAVMP)",
      "MultiAVMP.Initialize(connection,AudioDevice,VideoRenderManager,VNCRenderManager,0)",
      "Kit.Create(FileManager2)",
      "FileManager2.Initialize(" + folder + "~kqf.tmp/," + folder + "~kqf.tmp/)",
      "FileManager2.Logout()",
      "FileManager2.Login(14,TCP:127.0.0.1:5;,room-node,31,500,3,local-node,***,***,***,***,notify)",
      "Kit.Create(MultiWhiteBoard)",
      "MultiWhiteBoard.SetWBFolder(" + folder + "~kqwb.tmp/)",
      "MultiWhiteBoard.Initialize(files)",
      "Kit.Create(MultiWBGraphicsHelper)",
      "MultiWBGraphicsHelper.Initialize(board)",
      "MultiWhiteBoard.SetDefaultConvertDocOutType(2)",
      "AudioDevice.StartCapture(0)",
      "AudioDevice.StartPlay(0)",
      "MultiAVMP.AddSourceDefault(2,0,VideoDevice#0)",
      "MultiAVMP.AddSourceDefault(1,0,AudioDevice)",
  }));
  // The trace shows these four values as "***", so they are compared here in the order user name,
  // user password, room password, token.
  EXPECT_EQ(kit.FileManager()->LoginSecrets(), (std::vector<std::string>{"alice", "user-pw", "room-pw", "tok"}));
  EXPECT_EQ(c.m_recorder->BoundContainer(), &c);
  // The login result is delivered through the main loop after Enter has returned, so it has to be
  // waited for.
  ASSERT_TRUE(WaitUntil([&] { return !media.codes.empty(); })) << "no media login result";
  EXPECT_EQ(media.codes, std::vector<uint64_t>{1}) << "non-zero: logged in";

  kit.Trace().Clear();
  c.ExitRoom();
  // The tunnel is left first. The media processor gives up its sources before the camera stops
  // capturing, so it holds no source that has already been shut down.
  EXPECT_TRUE(InOrder(kit.Trace().Calls(), {"JwpConnection#1.Logout()", "AudioDevice.StopAudioDevice()",
                                             "MultiAVMP.RemoveAllSources()", "VideoDevice#0.StopCapture()",
                                             "FileManager2.Logout()", "MultiWhiteBoard.Destroy()"}));
  ExpectNoComponent();
  EXPECT_EQ(RoomComponentsHeld(), std::vector<std::string>{});
  EXPECT_EQ(c.m_tunnel_type, 0u);
  // The login session hears two commands in this order and the room session one. Since CommandIds
  // returns all commands received, an extra or repeated logout would fail here.
  EXPECT_EQ(CommandIds(front, 2), (std::vector<int32_t>{30008, 30010}));
  EXPECT_TRUE(OneSession(front));
  EXPECT_EQ(CommandIds(room, 1), std::vector<int32_t>{6505});
  const std::string logout = room.Commands().front().text;
  EXPECT_NE(logout.find("5001"), std::string::npos) << logout;
  EXPECT_NE(logout.find("room-srv-node"), std::string::npos) << logout;
  // Both checks are needed: the sessions must be closed in the session manager, and the container
  // must have forgotten their ids.
  EXPECT_FALSE(IsOpen(frontSession));
  EXPECT_FALSE(IsOpen(roomSession));
  EXPECT_EQ(c.GetLoginSessionID(), 0);
  EXPECT_EQ(c.GetMainSessionID(), 0);
}

TEST_F(RoomEntry, AGroupMeetingLogsOutOfTheGroupAndTheKeptMainRoomSession) {
  Start();
  CConfDataContainer& c = *m_container;
  FakeConfServer& room = Server("room");
  FakeConfServer& groupServer = Server("group");
  const uint16_t roomSession = Connect(room);
  c.SetMainSessionID(roomSession);
  FillRoom();
  Enter(nullptr);
  RoomUserInfo local;
  // GetLocalUser fills a copy, so the two channels reach the container just through ModifyUser.
  // They are what the device manager is expected to keep during the switch, hence the size of 2
  // below.
  ASSERT_TRUE(c.m_userMgr.GetLocalUser(&local));
  local.vclMgr.m_mapChannel[0].bID = 0;
  local.vclMgr.m_mapChannel[1].bID = 1;
  c.m_userMgr.ModifyUser(kLocalUser, local);
  ASSERT_NE(c.StartVncHost(nullptr), nullptr);
  GroupRoomInfo group;
  group.dwRoomID = kGroupId;
  group.strRoomSrvNodeID = "grp-node";
  group.strSrvAddr = groupServer.AddrLink();
  c.AddGroupRoom(group);

  // Needs the open room session set above; without one the switch is refused. The main room's
  // session is not closed but kept, so that the exit can still log out on it.
  ASSERT_TRUE(c.ReadySwitchGroupRoom(kGroupId));
  // The screen sharing ended with the move; the device manager kept the local channels.
  EXPECT_EQ(c.m_pVncHost, nullptr);
  EXPECT_EQ(kit.Trace().CallsOf("VncHostMP.StopHost").size(), 1u);
  EXPECT_EQ(CAvDeviceManager::GetInstance()->KeptLocalVideoChannels().m_mapChannel.size(), 2u);
  const uint16_t groupSession = Connect(groupServer);
  // From now on the main session id names the group's session, while the main room's own is held
  // separately.
  c.SetMainSessionID(groupSession);
  c.ExitRoom();

  EXPECT_EQ(CommandIds(groupServer, 1), std::vector<int32_t>{6505});
  EXPECT_NE(groupServer.Commands().front().text.find("grp-node"), std::string::npos);
  // The main room hears 6509 when the user moves to the group and 6505 at the exit, both on the
  // session that was kept open.
  EXPECT_EQ(CommandIds(room, 2), (std::vector<int32_t>{6509, 6505}));
  EXPECT_TRUE(OneSession(room));
  // The two logouts must travel on different sessions. One sent on the wrong session would reach
  // the wrong server.
  EXPECT_NE(room.Commands().front().sessionId, groupServer.Commands().front().sessionId);
  EXPECT_NE(room.Commands().back().text.find("room-srv-node"), std::string::npos);
  EXPECT_FALSE(IsOpen(groupSession));
  EXPECT_FALSE(IsOpen(roomSession));
  EXPECT_EQ(c.GetMainRoomSessionID(), 0);
  EXPECT_FALSE(c.IsGroupRoomMode());
  ExpectNoComponent();
  EXPECT_EQ(RoomComponentsHeld(), std::vector<std::string>{});
}

// A whiteboard notify the container only passes on.
multiwhiteboard::IMultiWhiteBoardNotify* SomeBoardNotify() {
  // Just the address matters: a non-null pointer that can be recognised. There is no object of
  // that interface behind it, so calling through it would be undefined.
  static int anything = 0;
  return reinterpret_cast<multiwhiteboard::IMultiWhiteBoardNotify*>(&anything);
}

TEST_F(RoomEntry, EdgeCases) {
  Start();
  CConfDataContainer& c = *m_container;
  testsupport::TextLogRecorder log;
  meetingcore::SetCoreLog(&log);
  FillRoom();
  ClientConfig original;
  c.GetClientConfig(&original);
  // For each row `arrange` runs before trace and log are cleared, `act` after that, and `check`
  // before the room is left. Results set on the kit outlast a row, so `check` also puts them back.
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::function<void()> act;
    std::function<void()> check;
  };
  // Switches off audio, video, application sharing and media together, so whether a media
  // processor is made depends on the terminal type alone.
  auto allOff = [&](int32_t terminal) {
    ChangeClient([terminal](ClientConfig* client) {
      client->nTerminalType = terminal;
      RoomConfig& room = client->config;
      room.bEnableAudio = room.bEnableVideo = room.bEnableApp = room.bEnableMedia = 0;
    });
  };
  // Reads the setting back from the container, so the check sees the value in effect and not just
  // the log line.
  auto howl = [&] {
    AudioParam param;
    c.ReadAudioParam(&param);
    return param.nHowlDetect;
  };
  const Case cases[] = {
      {"no media at all and terminal 31: no media processor", [&] { allOff(31); }, [&] { c.CreateComponent(); },
       [&] {
         // With terminal 31 and all media off there is no processor, so the media login has
         // nothing to work with and answers false. Terminal 6 with the same switches gets one.
         EXPECT_EQ(c.m_pMultiAVMP, nullptr);
         EXPECT_FALSE(c.LoginMediaAVMP(nullptr));
       }},
      {"no media at all and terminal 6: a media processor", [&] { allOff(6); }, [&] { c.CreateComponent(); },
       [&] {
         EXPECT_NE(c.m_pMultiAVMP, nullptr);
         EXPECT_TRUE(c.LoginMediaAVMP(nullptr));
       }},
      {"howlingcheck.enable absent: detection kept", [&] { c.GetConfigChannel()->Clear(); },
       [&] { c.CreateComponent(); },
       [&] {
         EXPECT_EQ(howl(), 1);
         EXPECT_EQ(log.CountContaining("howl detect is closed."), 0u);
       }},
      {"howlingcheck.enable true: detection kept", [&] { c.GetConfigChannel()->Set("howlingcheck.enable", "true"); },
       [&] { c.CreateComponent(); },
       [&] {
         EXPECT_EQ(howl(), 1);
         EXPECT_EQ(log.CountContaining("howl detect is closed."), 0u);
       }},
      {"howlingcheck.enable false: detection off",
       [&] { c.GetConfigChannel()->Set("howlingcheck.enable", "false"); }, [&] { c.CreateComponent(); },
       [&] {
         EXPECT_EQ(howl(), 0);
         EXPECT_EQ(log.CountContaining("howl detect is closed."), 1u);
         // The key would otherwise stay "false" for the rows that follow.
         c.GetConfigChannel()->Clear();
       }},
      {"whiteboard off: none, and no board", [&] { ChangeClient([](ClientConfig* k) { k->config.bEnableWB = 0; }); },
       [&] {
         c.CreateComponent();
         ASSERT_TRUE(c.InitFileComponent());
         // A whiteboard that is switched off counts as success, although none exists afterwards.
         // False is reserved for one that was wanted and failed to start, as in the next row.
         EXPECT_TRUE(c.InitWBComponent());
       },
       [&] {
         EXPECT_EQ(c.m_pWhiteBoard, nullptr);
         EXPECT_EQ(c.CreateWhiteBoard(SomeBoardNotify()), nullptr);
       }},
      {"the whiteboard cannot start: none kept, and no board",
       [&] { kit.SetResult("MultiWhiteBoard.Initialize", E_FAIL); },
       [&] {
         c.CreateComponent();
         ASSERT_TRUE(c.InitFileComponent());
         EXPECT_FALSE(c.InitWBComponent());
       },
       [&] {
         EXPECT_EQ(log.CountContaining("Initialize MultiWhiteBoard Failed."), 1u);
         // A board that failed to initialise must not stay in the member, or CreateWhiteBoard
         // would hand it out.
         EXPECT_EQ(c.m_pWhiteBoard, nullptr);
         EXPECT_EQ(c.CreateWhiteBoard(SomeBoardNotify()), nullptr);
         EXPECT_TRUE(kit.Trace().CallsOf("MultiWhiteBoard.Create").empty());
         EXPECT_TRUE(kit.Trace().CallsOf("Kit.Create(MultiWBGraphicsHelper)").empty());
         kit.SetResult("MultiWhiteBoard.Initialize", S_OK);
       }},
      {"access mode follows the data right", [] {},
       [&] {
         c.CreateComponent();
         ASSERT_TRUE(c.InitFileComponent());
         ASSERT_TRUE(c.InitWBComponent());
         // States 0, 1, 2 and 3 give modes 0, 0, 65535 and 0, so state 2 alone opens the board for
         // writing. The fifth traced call comes from CreateWhiteBoard, which applies the mode
         // again for the state left at 3.
         for (uint8_t state : {0, 1, 2, 3}) {
           RoomUserInfo local;
           ASSERT_TRUE(c.m_userMgr.GetLocalUser(&local));
           local.bDataState = state;
           c.m_userMgr.ModifyUser(kLocalUser, local);
           c.UpdateWBAccessMode();
         }
         ASSERT_EQ(c.CreateWhiteBoard(SomeBoardNotify()), c.m_pWhiteBoard);
       },
       [&] {
         EXPECT_EQ(kit.Trace().CallsOf("MultiWhiteBoard.SetAccessMode"),
                   (std::vector<std::string>{"MultiWhiteBoard.SetAccessMode(0)", "MultiWhiteBoard.SetAccessMode(0)",
                                             "MultiWhiteBoard.SetAccessMode(65535)", "MultiWhiteBoard.SetAccessMode(0)",
                                             "MultiWhiteBoard.SetAccessMode(0)"}));
         EXPECT_EQ(kit.Trace().CallsOf("MultiWhiteBoard.Create"),
                   std::vector<std::string>{"MultiWhiteBoard.Create(2,5001,13,TCP:127.0.0.1:4;)"});
       }},
      {"a user name of 300 characters: its first 256 in the file login",
       [&] {
         LoginParam login;
         c.GetLoginInfoFromCache(&login);
         login.strLastUserName.clear();
         // In UTF-8 this character takes two bytes, so the row shows that the limit counts
         // characters. The first 256 occupy 512 bytes, and a cut at 256 bytes would leave half as
         // many.
         for (int i = 0; i < 300; ++i) login.strLastUserName += "\u00e9";
         c.SetLoginInfoToCache(login);
       },
       [&] {
         c.CreateComponent();
         EXPECT_TRUE(c.InitFileComponent());
       },
       [&] {
         std::string cut;
         for (int i = 0; i < 256; ++i) cut += "\u00e9";
         EXPECT_EQ(kit.Trace().CallsOf("FileManager2.Login"),
                   std::vector<std::string>{
                       "FileManager2.Login(14,TCP:127.0.0.1:5;,room-node,31,500,3,local-node,***,***,***,***,notify)"});
         // Earlier rows made file managers of their own, so the newest one is asked.
         EXPECT_EQ(kit.FileManagers().back()->LoginSecrets(),
                   (std::vector<std::string>{cut, "user-pw", "room-pw", "tok"}));
       }},
      {"the media processor refuses the audio source: no recorder binding",
       [&] { kit.SetResult("MultiAVMP.AddSourceDefault", E_FAIL); },
       [&] {
         c.CreateComponent();
         EXPECT_FALSE(c.InitRecordComponent());
       },
       [&] {
         EXPECT_EQ(log.CountContaining("add audio device failed."), 1u);
         // The refusal ends the call before it reaches the recorder, which is why neither this
         // line nor a binding may appear.
         EXPECT_EQ(log.CountContaining("Initializing record component."), 0u);
         EXPECT_EQ(c.m_recorder->BoundContainer(), nullptr);
         kit.SetResult("MultiAVMP.AddSourceDefault", S_OK);
       }},
      {"the file manager cannot start: no login, false",
       [&] { kit.SetResult("FileManager2.Initialize", E_FAIL); },
       [&] { EXPECT_FALSE(c.InitFileComponent()); },
       [&] {
         EXPECT_EQ(kit.Trace().CallsOf("FileManager2.Login").size(), 0u);
         EXPECT_EQ(log.CountContaining("CConfDataContainer::InitFileComponent failed."), 1u);
         EXPECT_EQ(log.CountContaining("CConfDataContainer::LoginFileSvr"), 0u);
         // The start-up goes on: the whiteboard still comes, over the manager it has.
         EXPECT_TRUE(c.InitWBComponent());
         kit.SetResult("FileManager2.Initialize", S_OK);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each row starts from the same configuration, whatever the previous one switched off.
    c.GetConfConfig()->SetClientConfig(original);
    k.arrange();
    // Clearing after `arrange` and before `act` keeps the counts in `check` limited to the step
    // under test.
    kit.Trace().Clear();
    log.Clear();
    k.act();
    k.check();
    c.ExitRoom();
    // Leaving the room empties the user list and the room data, so the next row needs them filled
    // again. Filling sets data and creates no component, so the check below still holds.
    FillRoom();
    ExpectNoComponent();
  }
  EXPECT_EQ(RoomComponentsHeld(), std::vector<std::string>{});
}

TEST_F(RoomEntry, ExitWithNoSessionOpenSkipsTheLogoutsAndStillClearsTheRoom) {
  Start();
  CConfDataContainer& c = *m_container;
  testsupport::TextLogRecorder log;
  meetingcore::SetCoreLog(&log);
  // The server runs but nothing connects to it. Its empty command list at the end shows that the
  // exit did not open a session just to log out.
  FakeConfServer& room = Server("room");
  FillRoom();
  // Taken before the entry, so that equality after the exit means that the framework objects made
  // in between are gone.
  const int32_t liveBefore = FRAMEWORKSDK::CFrameBaseObject::GetLiveObjectCount();
  Enter(nullptr);
  // A group room and a file are added so that the exit has something to clear; otherwise the empty
  // lists below would prove nothing.
  c.AddGroupRoom(GroupRoomInfo{});
  WFILELISTITEM file;
  file.guidFile.Data1 = 9;
  c.AddRoomFile(file);
  c.ExitRoom();
  ExpectNoComponent();
  EXPECT_EQ(c.m_userMgr.GetUserCount(), 0u);
  EXPECT_TRUE(c.m_lsGroupRoom.empty());
  EXPECT_TRUE(c.GetRoomFileList().empty());
  EXPECT_TRUE(room.Commands().empty());
  EXPECT_EQ(log.CountContaining("Start to exit room."), 1u);
  EXPECT_EQ(log.CountContaining("Finished to exit room."), 1u);
  EXPECT_EQ(FRAMEWORKSDK::CFrameBaseObject::GetLiveObjectCount(), liveBefore);
}


TEST_F(RoomEntry, ScreenSharingInTunnelMode) {
  Start();
  CConfDataContainer& c = *m_container;
  testsupport::TextLogRecorder log;
  meetingcore::SetCoreLog(&log);
  FillRoom();
  Enter(nullptr);
  // The type is changed after a normal entry over type 2, so the components are the usual ones and
  // just the screen-sharing path differs.
  c.m_tunnel_type = 1;
  testsupport::FakeRenderManager* screens = kit.RenderManager("VNCRenderManager");
  ASSERT_NE(screens, nullptr);
  int window = 0;
  WBASE_NOTIFY notify;

  // A render that cannot be added: three tries, then nothing is received.
  kit.Trace().Clear();
  // Three failures use up the attempts, which are logged as tryCount 0, 1 and 2. The processor
  // must then not be asked to receive into a render that does not exist.
  screens->FailAddRender(3);
  EXPECT_EQ(c.StartVncViewEx(7, &window, &notify), nullptr);
  EXPECT_EQ(kit.Trace().CallsOf("VNCRenderManager.AddRender2").size(), 3u);
  for (int tries : {0, 1, 2}) {
    EXPECT_EQ(log.CountContaining("jwp : StartVncView AddRender2 Failed: tryCount " + std::to_string(tries) + "."), 1u);
  }
  EXPECT_TRUE(kit.Trace().CallsOf("MultiAVMP.StartRecv").empty());

  // The second try succeeds: the screen of user 7 is received into that render.
  kit.Trace().Clear();
  log.Clear();
  screens->FailAddRender(1);
  // In tunnel mode no viewer object exists, so null is returned on success as well as on failure.
  // What tells them apart is the viewed user id, 7 here, and the receive call.
  EXPECT_EQ(c.StartVncViewEx(7, &window, &notify), nullptr);
  EXPECT_EQ(kit.Trace().CallsOf("VNCRenderManager.AddRender2").size(), 2u);
  EXPECT_EQ(log.CountContaining("jwp : StartVncView AddRender2 Failed: tryCount"), 1u);
  // The render id is chosen during the call, so the expected text is built from the member.
  const std::string render = std::to_string(c.m_dwVncRenderID);
  EXPECT_EQ(kit.Trace().CallsOf("MultiAVMP.StartRecv"),
            std::vector<std::string>{"MultiAVMP.StartRecvMedia(7,0,0," + render + ",0)"});
  EXPECT_EQ(c.m_dwVncViewUserID, 7u);

  kit.Trace().Clear();
  c.StopVncView();
  // Stopping ends two receives of user 7, the screen itself and a second one with media type 1,
  // before the render is taken away.
  EXPECT_EQ(kit.Trace().CallsOf("MultiAVMP.StopRecvMedia"),
            (std::vector<std::string>{"MultiAVMP.StopRecvMedia(7,0,0)", "MultiAVMP.StopRecvMedia(7,1,253)"}));
  EXPECT_EQ(kit.Trace().CallsOf("VNCRenderManager.RemoveRender"),
            std::vector<std::string>{"VNCRenderManager.RemoveRender(" + render + ")"});

  // Nothing viewed: no receive is stopped, the render still goes, the user is reset.
  kit.Trace().Clear();
  c.m_pRemoteVncRenderMgr->AddRef();
  IMultiAVMP* processor = c.m_pMultiAVMP;
  // Hiding the processor reaches the branch without one. The pointer is put back right after the
  // stop, so that the exit can still release it.
  c.m_pMultiAVMP = nullptr;
  c.m_dwVncViewUserID = 7;
  c.StopVncView();
  c.m_pMultiAVMP = processor;
  c.m_pRemoteVncRenderMgr->Release();
  EXPECT_EQ(c.m_dwVncViewUserID, 0u);
  EXPECT_TRUE(kit.Trace().CallsOf("MultiAVMP.").empty());
  EXPECT_EQ(kit.Trace().CallsOf("VNCRenderManager.RemoveRender").size(), 1u);

  // The host rides the media processor as its screen source.
  kit.Trace().Clear();
  int hostParam = 0;
  ASSERT_NE(c.StartVncHost(&hostParam), nullptr);
  // The host is given the processor and the audio device, then added to the processor as a source,
  // and just then started, so the processor knows the source before it delivers.
  EXPECT_TRUE(InOrder(kit.Trace().Calls(), {"Kit.Create(VncHostMP)",
                                             "VncHostMP.Initialize(sessions,notify,MultiAVMP,AudioDevice)",
                                             "MultiAVMP.AddSource(0,0,other,0)", "VncHostMP.StartHostJwp(param)"}));
  // The opening bracket in the search text matters: without it the prefix would also match
  // StartHostJwp.
  EXPECT_TRUE(kit.Trace().CallsOf("VncHostMP.StartHost(").empty());
  c.StopVncHost();
  // The source is withdrawn before the host stops, so the processor does not keep drawing on a
  // host that has ended.
  EXPECT_TRUE(InOrder(kit.Trace().Calls(), {"MultiAVMP.RemoveSource(0,0)", "VncHostMP.StopHost()"}));
  EXPECT_EQ(c.m_pVncHost, nullptr);
  // Restores the type that the entry really joined, before the teardown leaves the room.
  c.m_tunnel_type = 2;
}

// A converter notify the container only passes on.
IRemoteFileConvertNotify* SomeConvertNotify() {
  // A recognisable non-null address with no object behind it. It may be passed along and compared,
  // but not called.
  static int anything = 0;
  return reinterpret_cast<IRemoteFileConvertNotify*>(&anything);
}

// The document converter, a remote user's video and the tunnel switch.
TEST_F(RoomEntry, DocumentConverterRemoteVideoAndTunnelMode) {
  Start();
  CConfDataContainer& c = *m_container;
  testsupport::TextLogRecorder log;
  meetingcore::SetCoreLog(&log);
  FillRoom();

  // Before entry: no file manager, so no converter, and no processor to receive with.
  EXPECT_TRUE(c.InitRemoteFileConvertComponent());
  EXPECT_EQ(c.CreateRemoteFileConvert(SomeConvertNotify()), nullptr);
  EXPECT_FALSE(c.StartRecvVideo(7, 3, 1));
  c.StopRecvVideo(7, 1);
  EXPECT_TRUE(kit.Trace().CallsOf("RemoteFileConvert").empty());
  EXPECT_TRUE(kit.Trace().CallsOf("Kit.Create(RemoteFileConvert)").empty());

  Enter(nullptr);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool initialised;
    const char* initLog;
    bool created;
    const char* createLog;
  };
  // The rows build on each other. The failing Create of row two is undone in row three, whose
  // failing Initialize stays set but no longer matters in row four, where the converter cannot
  // even be made.
  const Case cases[] = {
      {"converter made and created", [] {}, true, "Create RemoteFileConvert Component success.", true, nullptr},
      {"its Create fails", [&] { kit.SetResult("RemoteFileConvert.Create", E_FAIL); }, true,
       "Create RemoteFileConvert Component success.", false, "Create RemoteFileConvert Failed."},
      {"its Initialize fails",
       [&] {
         kit.SetResult("RemoteFileConvert.Create", S_OK);
         kit.SetResult("RemoteFileConvert.Initialize", E_FAIL);
       },
       false, "Initialize RemoteFileConvert Failed.", false, nullptr},
      {"it cannot be made", [&] { kit.FailCreation("RemoteFileConvert"); }, false,
       "Create RemoteFileConvert Component Failed.", false, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    k.arrange();
    log.Clear();
    kit.Trace().Clear();
    // Runs again in each row without leaving the room. The last two rows expect null afterwards
    // although row one had a working converter, so an earlier one must not be handed out after a
    // failure.
    EXPECT_EQ(c.InitRemoteFileConvertComponent(), k.initialised);
    EXPECT_EQ(log.CountContaining("CConfDataContainer::InitRemoteFileConvertComponent."), 1u);
    EXPECT_EQ(log.CountContaining(k.initLog), 1u);
    IRemoteFileConvert* converter = c.CreateRemoteFileConvert(SomeConvertNotify());
    EXPECT_EQ(converter != nullptr, k.created);
    if (k.created) {
      EXPECT_EQ(converter, c.m_pRemoteFileConvert);
      EXPECT_EQ(kit.Trace().CallsOf("RemoteFileConvert."),
                (std::vector<std::string>{"RemoteFileConvert.Initialize(files)", "RemoteFileConvert.Create(notify)"}));
      // Without a notify the converter comes back as it is, with no new board.
      EXPECT_EQ(c.CreateRemoteFileConvert(nullptr), converter);
      EXPECT_EQ(kit.Trace().CallsOf("RemoteFileConvert.Create").size(), 1u);
    }
    if (k.createLog) {
      EXPECT_EQ(log.CountContaining(k.createLog), 1u);
    }
  }

  // Remote video: media type 2, the ids as decimal text.
  kit.Trace().Clear();
  EXPECT_TRUE(c.StartRecvVideo(7, 3, 1));
  c.StopRecvVideo(7, 1);
  // The arguments change places on the way: StartRecvVideo(7, 3, 1) becomes user 7, type 2, then
  // 1, with the 3 moved to the end.
  EXPECT_EQ(kit.Trace().CallsOf("MultiAVMP."),
            (std::vector<std::string>{"MultiAVMP.StartRecvMediaDefault(7,2,1,3)", "MultiAVMP.StopRecvMedia(7,2,1)"}));
  kit.MultiAVMP()->SetResult("StartRecvMediaDefault", E_FAIL);
  // A refusal by the processor is reported to the caller as false.
  EXPECT_FALSE(c.StartRecvVideo(7, 3, 1));

  // Type 1 alone counts as tunnel mode. Type 2 is also a joined meeting, but there screen sharing
  // connects to its server directly.
  for (const auto& [type, tunnel] : std::vector<std::pair<uint32_t, bool>>{{0, false}, {1, true}, {2, false}}) {
    c.m_tunnel_type = type;
    EXPECT_EQ(c.IsTunnelMode(), tunnel) << type;
  }
  c.m_tunnel_type = 2;
}

// Notes, when the core hands a pointer to the release thread, how many component calls
// had been made and whether the container still held its viewer. Lines come from any
// thread; only the hand-off, logged on the caller's thread, is looked at.
class HandOffWatch final : public IWLog {
 public:
  HandOffWatch(testsupport::FakeComponents& kit, CConfDataContainer& container) : m_kit(kit), m_container(container) {}
  // Atomic, because log lines may arrive on several threads while the test arms the watch. It is
  // cleared at the first match, so a later hand-off does not overwrite the findings.
  std::atomic<bool> armed{false};
  bool seen = false;
  size_t callsBefore = 0;
  bool viewerStillHeld = false;

  HRESULT VPrintf(const char* format, va_list) override {
    // The bare format string is compared and the arguments are left unread, so the match depends
    // on the wording of that log line in the core.
    if (armed && std::string(format).find("ReleaseComoponentPointerLater instance") != std::string::npos) {
      armed = false;
      seen = true;
      // The number of calls so far is also the index of the first call after the hand-off, which
      // the test uses as its starting point.
      callsBefore = m_kit.Trace().Calls().size();
      viewerStillHeld = m_container.m_pVncView != nullptr;
    }
    return S_OK;
  }
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The watch lives on the test's stack and is not reference counted. The fixed answers keep
  // AddRef and Release from having any effect on its life.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT SetLevel(int) override { return S_OK; }
  HRESULT SetOutput(uint32_t) override { return S_OK; }
  int GetLevel() override { return 5; }
  uint32_t GetOutput() override { return 0; }
  const wchar_t* GetName() override { return L"hand-off"; }
  HRESULT LevelPrintfW(int, const wchar_t*, ...) override { return S_OK; }
  HRESULT LevelPrintf(int, const char*, ...) override { return S_OK; }
  HRESULT LevelVPrintfW(int, const wchar_t*, va_list) override { return S_OK; }
  HRESULT LevelVPrintf(int, const char*, va_list) override { return S_OK; }
  HRESULT PrintfW(const wchar_t*, ...) override { return S_OK; }
  HRESULT Printf(const char*, ...) override { return S_OK; }
  HRESULT VPrintfW(const wchar_t*, va_list) override { return S_OK; }

 private:
  testsupport::FakeComponents& m_kit;
  CConfDataContainer& m_container;
};

TEST_F(RoomEntry, ScreenSharingInDirectModeReleasesTheViewerOnTheReleaseThread) {
  Start();
  CConfDataContainer& c = *m_container;
  // The release thread must be running, since the viewer's last calls are expected on it.
  ASSERT_TRUE(meetingcore::PointerReleaseUtil::GetInstance()->Start());
  FillRoom();
  Enter(nullptr);
  ASSERT_EQ(c.m_tunnel_type, 2u);
  int window = 0;
  WBASE_NOTIFY notify;

  // The host connects to the screen-share server with its record.
  kit.Trace().Clear();
  int hostParam = 0;
  ASSERT_NE(c.StartVncHost(&hostParam), nullptr);
  // In direct mode the host gets the screen-share server's record: GUID 0000ABCD, user 5001, check
  // code 88, application 12 and the address. It is not added to the media processor as a source.
  EXPECT_EQ(kit.Trace().CallsOf("VncHostMP.StartHost"),
            std::vector<std::string>{"VncHostMP.StartHost(0000ABCD,5001,88,12,TCP:127.0.0.1:3;,param)"});
  EXPECT_TRUE(kit.Trace().CallsOf("MultiAVMP.AddSource(").empty());
  c.StopVncHost();

  // The release thread waits behind a release of the test's until the test lets it go.
  std::promise<void> go;
  std::shared_future<void> let = go.get_future().share();
  std::promise<std::thread::id> releaseThread;
  testsupport::FakeRenderManager blocker("Blocker");
  // The callback notes the thread it runs on and then blocks it. Later releases wait behind it,
  // which holds the viewer in the queue long enough to start a second one.
  ASSERT_TRUE(meetingcore::PointerReleaseUtil::GetInstance()->ReleaseComoponentPointerLater(&blocker, [&](IUnknown*) {
    releaseThread.set_value(std::this_thread::get_id());
    let.wait();
  }));

  IVncViewMP* first = c.StartVncViewEx(9, &window, &notify);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(kit.Trace().CallsOf("VncViewMP#0.StartView"),
            std::vector<std::string>{"VncViewMP#0.StartView(0000ABCD,5001,9,88,12,TCP:127.0.0.1:3;,window)"});
  kit.Trace().Clear();
  HandOffWatch watch(kit, c);
  meetingcore::SetCoreLog(&watch);
  // Armed just before the stop, so the hand-off that is recorded is the viewer's.
  watch.armed = true;
  c.StopVncView();
  meetingcore::SetCoreLog(nullptr);
  ASSERT_TRUE(watch.seen) << "the viewer was not handed to the release thread";
  // The member must be cleared before the pointer is handed over. Otherwise the main thread could
  // still reach a viewer that the release thread is already taking down.
  EXPECT_FALSE(watch.viewerStillHeld) << "the container let go of the viewer only after handing it over";
  EXPECT_EQ(c.m_pVncView, nullptr);
  EXPECT_EQ(c.m_dwVncViewUserID, 0u);
  // These are the calls the main thread may still make: stop the receive, read the view state and
  // write the configuration back. StopView is not among them, because the release thread is still
  // blocked.
  EXPECT_EQ(kit.Trace().Calls(), (std::vector<std::string>{"MultiAVMP.StopRecvMedia(9,1,253)",
                                                            "VncViewMP#0.GetViewState()", "VncViewMP#0.SetConfig(0,0)"}));
  // A new viewer comes while the first still waits for its release.
  ASSERT_NE(c.StartVncViewEx(10, &window, &notify), nullptr);
  go.set_value();
  const std::vector<testsupport::FakeVncView*> views = kit.VncViews();
  ASSERT_EQ(views.size(), 2u);
  // A count of 1 is what remains once the container's reference is gone. The viewer in use shows 2
  // further down.
  ASSERT_TRUE(WaitUntil([&] { return views[0]->RefCount() == 1; })) << "the first viewer was not released";
  const std::vector<std::string> calls = kit.Trace().Calls();
  // Calls and threads run in parallel: entry i of one list belongs to entry i of the other.
  const std::vector<std::thread::id> threads = kit.Trace().Threads();
  const auto stop = std::find(calls.begin(), calls.end(), "VncViewMP#0.StopView()");
  ASSERT_NE(stop, calls.end());
  const std::thread::id stopThread = threads[size_t(stop - calls.begin())];
  // The thread that stopped the viewer must be the very one the blocking callback ran on, not just
  // some thread other than the main one.
  EXPECT_EQ(stopThread, releaseThread.get_future().get());
  EXPECT_NE(stopThread, std::this_thread::get_id());
  // From the moment of the hand-off, the main thread made no call on the first viewer.
  for (size_t i = watch.callsBefore; i < calls.size(); ++i) {
    if (calls[i].rfind("VncViewMP#0.", 0) == 0) {
      EXPECT_NE(threads[i], std::this_thread::get_id()) << calls[i];
    }
  }
  // The viewer the container holds now was left alone.
  EXPECT_TRUE(kit.Trace().CallsOf("VncViewMP#1.StopView").empty());
  EXPECT_EQ(views[1]->RefCount(), 2u);
  EXPECT_EQ(c.m_pVncView, views[1]);
  // After the hand-off (its state written back), only the release thread reaches it.
  const size_t handOff = size_t(std::find(calls.begin(), calls.end(), "VncViewMP#0.SetConfig(0,0)") - calls.begin());
  for (size_t i = handOff + 1; i < calls.size(); ++i) {
    if (calls[i].rfind("VncViewMP#0.", 0) == 0) {
      EXPECT_NE(threads[i], std::this_thread::get_id()) << calls[i];
    }
  }
}

// Entries and exits in one process, some with a trip into a group room and back: every
// round ends with no component and no reference held.
TEST_F(RoomEntry, TwentyEntriesAndExits) {
  Start();
  CConfDataContainer& c = *m_container;
  FakeConfServer& room = Server("room");
  FakeConfServer& groupServer = Server("group");
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // Rounds 3, 7, 11, 15 and 19 take the trip through the group room.
    const bool group = round % 4 == 3;
    // The switch to a group is refused without a room session, so these rounds connect first. The
    // other rounds run without a session.
    if (group) c.SetMainSessionID(Connect(room));
    FillRoom();
    // Taken after the room data is filled and before the entry, so it covers what entry and exit
    // create and destroy.
    const int32_t live = FRAMEWORKSDK::CFrameBaseObject::GetLiveObjectCount();
    Enter(nullptr);
    ASSERT_NE(c.StartVncHost(nullptr), nullptr);
    if (group) {
      GroupRoomInfo info;
      info.dwRoomID = kGroupId;
      info.strRoomSrvNodeID = "grp-node";
      info.strSrvAddr = groupServer.AddrLink();
      c.AddGroupRoom(info);
      // The steps depend on this order. Readying the switch checks the group record and sets the
      // mode, the new session id follows, and the confirmation succeeds just in group mode. The
      // way back mirrors it.
      ASSERT_TRUE(c.ReadySwitchGroupRoom(kGroupId));
      c.SetMainSessionID(Connect(groupServer));
      ASSERT_TRUE(c.SwitchGroupRoom(nullptr));
      ASSERT_TRUE(c.ReadySwitchMainRoom());
      ASSERT_TRUE(c.SwitchMainRoom(nullptr));
    }
    c.ExitRoom();
    ExpectNoComponent();
    // An assertion, so the test ends at the first round that leaves something behind and the trace
    // names that round.
    ASSERT_EQ(RoomComponentsHeld(), std::vector<std::string>{});
    // Closed sessions go down in the session layer's own time, so the framework's count
    // is compared in the rounds before the first one with sessions.
    if (round < 3) {
      EXPECT_EQ(FRAMEWORKSDK::CFrameBaseObject::GetLiveObjectCount(), live);
    }
  }
}

}  // namespace roomentry

}  // namespace containertest
