// The fake conference server and the command-line client, each in a process of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "clientcommon/meetingcore/CVoteInfo.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "gantrel/sessionmanager/SessionTypes.h"
#include "platform/main_loop.h"
#include "tests/meetingcore/CoreFramework.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ConfDataContainerStandIn.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"

namespace {

TEST(ConfTools, ClientSendsACommandAndPrintsTheScriptedReply) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "script",
                         "# room login, answered compressed\n"
                         "6501 compressed <cmd id=\"6601\"><Result val=\"0\"/><RoomInfo><Name val=\"Blue\"/>"
                         "</RoomInfo></cmd>\n");
  testsupport::WriteFile(dir / "cmd.xml", R"(<cmd id="6501"><RoomID val="7"/><Token val="abc"/></cmd>)");
  const std::string home = "CORVALINK_HOME=" + dir.path();
  testsupport::ChildProcess server({"/usr/bin/env", home, CONFSERVER_PATH, "--port", "0", "--app",
                                    "11", "--sec", "2", "--script", dir / "script"},
                                   dir / "server.out");
  const uint16_t port = testsupport::WaitForListeningPort(dir / "server.out", 10000);
  ASSERT_NE(port, 0) << testsupport::ReadFile(dir / "server.out");

  for (const std::string protocol : {"TCP", "KCP"}) {
    SCOPED_TRACE(protocol);
    const std::string out = dir / ("client-" + protocol);
    testsupport::ChildProcess client({"/usr/bin/env", home, CORECLI_PATH, "send", "--link",
                                      protocol + ":127.0.0.1:" + std::to_string(port) + ";", "--app", "11", "--sec",
                                      "2", "--file", dir / "cmd.xml", "--wait", "10000", "--replies", "1"},
                                     out);
    EXPECT_EQ(client.Wait(30000), 0) << testsupport::ReadFile(out);
    const std::string printed = testsupport::ReadFile(out);
    EXPECT_NE(printed.find("session created"), std::string::npos) << printed;
    EXPECT_NE(printed.find(R"(sent <cmd id="6501"><RoomID val="7" /><Token val="***" /></cmd> hr=0x00000000)"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("OnLoginRep result=0 room=Blue"), std::string::npos) << printed;
  }
  const std::string commands = testsupport::ReadFile(dir / "server.out");
  EXPECT_NE(commands.find(R"(id 6501 flag 0 <cmd id="6501"><RoomID val="7" /><Token val="abc" /></cmd>)"),
            std::string::npos)
      << commands;
}

TEST(ConfTools, ClientSignsInAndListsTheRoomsOfTheFrontServer) {
  testsupport::TempDir dir;
  const std::string home = "CORVALINK_HOME=" + dir.path();
  testsupport::ChildProcess server({"/usr/bin/env", home, CONFSERVER_PATH, "--port", "0", "--app",
                                    "20", "--sec", "2", "--script",
                                    std::string(CORVA_TEST_DATA) + "/confserver/front-login.script"},
                                   dir / "server.out");
  const uint16_t port = testsupport::WaitForListeningPort(dir / "server.out", 10000);
  ASSERT_NE(port, 0) << testsupport::ReadFile(dir / "server.out");
  const std::string out = dir / "client";
  testsupport::ChildProcess client({"/usr/bin/env", home, CORECLI_PATH, "login", "--link",
                                    "TCP:127.0.0.1:" + std::to_string(port) + ";", "--user", "alice", "--password",
                                    "s3cret", "--rooms"},
                                   out);
  EXPECT_EQ(client.Wait(30000), 0) << testsupport::ReadFile(out);
  const std::string printed = testsupport::ReadFile(out);
  for (const char* line : {"OnActionResult 0\n", "OnLoadRoomList rooms=3 top=1\n",
                           "room 801 name=Blue app=11 users=3/50 node=tree-7\n",
                           "room 802 name=Green app=11 users=0/20 node=tree-7\n",
                           "room 803 name=Red app=11 users=8/8 node=tree-7\n",
                           "OnCancelLogin code=22 param=0\n"})
    EXPECT_NE(printed.find(line), std::string::npos) << line << printed;
  const std::string commands = testsupport::ReadFile(dir / "server.out");
  EXPECT_NE(commands.find("<UserName val=\"alice\" />"), std::string::npos) << commands;
  EXPECT_NE(commands.find("id 30002 flag 0"), std::string::npos) << commands;
}

TEST(ConfTools, ClientJoinsARoomServedByTheSameProcess) {
  testsupport::TempDir dir;
  const std::string home = "CORVALINK_HOME=" + dir.path();
  testsupport::ChildProcess server({"/usr/bin/env", home, CONFSERVER_PATH, "--port", "0", "--app",
                                    "20,11", "--sec", "2", "--script",
                                    std::string(CORVA_TEST_DATA) + "/confserver/join.script"},
                                   dir / "server.out");
  const uint16_t port = testsupport::WaitForListeningPort(dir / "server.out", 10000);
  ASSERT_NE(port, 0) << testsupport::ReadFile(dir / "server.out");
  const std::string out = dir / "client";
  testsupport::ChildProcess client({"/usr/bin/env", home, CORECLI_PATH, "join", "--link",
                                    "TCP:127.0.0.1:" + std::to_string(port) + ";", "--room", "801", "--user", "alice"},
                                   out);
  EXPECT_EQ(client.Wait(30000), 0) << testsupport::ReadFile(out);
  std::string trace;
  std::istringstream lines(testsupport::ReadFile(out));
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("On", 0) == 0 || line.rfind("Input", 0) == 0) trace += line + "\n";
  EXPECT_EQ(trace,
            "OnState 2\nOnState 11\nOnState 12\nOnState 2\nOnState 3\nOnState 5\nOnState 6\nOnState 7\n"
            "OnState 8\nOnActionResult 0\n");
  // The real container leaves the room (6505) and quits through its Release.
  EXPECT_NE(testsupport::ReadFile(out).find("released\n"), std::string::npos);
  const std::string commands = testsupport::ReadFile(dir / "server.out");
  for (const char* id : {"id 30000 ", "id 30004 ", "id 6501 ", "id 6505 "})
    EXPECT_NE(commands.find(id), std::string::npos) << id << commands;
}

// The join on the real conference data container with the fake component kit: the
// meeting state is reached with the media login's result (message 203) counted, the
// room's components come in the entry's order and all go again when quitting runs
// Release.
TEST(ConfTools, MeetingClientWithTheFakeComponentsEntersAndReleasesThem) {
  testsupport::TempDir dir;
  const std::string home = "CORVALINK_HOME=" + dir.path();
  testsupport::ChildProcess server({"/usr/bin/env", home, CONFSERVER_PATH, "--port", "0", "--app", "20,11", "--sec",
                                    "2", "--script", std::string(CORVA_TEST_DATA) + "/confserver/join.script"},
                                   dir / "server.out");
  const uint16_t port = testsupport::WaitForListeningPort(dir / "server.out", 10000);
  ASSERT_NE(port, 0) << testsupport::ReadFile(dir / "server.out");
  testsupport::WriteFile(dir / "kit.json", "{\"cameras\": [\"Front\", \"Back\"]}");
  testsupport::ChildProcess client(
      {"/usr/bin/env", home, CORECLI_PATH, "join", "--link", "TCP:127.0.0.1:" + std::to_string(port) + ";", "--room",
       "801", "--user", "alice", "--password", "room-secret", "--meeting", "--fake-components", dir / "kit.json"},
      testsupport::ChildOptions{dir / "client.out", false, true});
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "client.out", "in the meeting as user", 20000))
      << testsupport::ReadFile(dir / "client.out");
  const std::string leave = "leave\n";
  ASSERT_EQ(write(client.in(), leave.data(), leave.size()), ssize_t(leave.size()));
  EXPECT_EQ(client.Wait(20000), 0) << testsupport::ReadFile(dir / "client.out");
  const std::string out = testsupport::ReadFile(dir / "client.out");
  EXPECT_NE(out.find("OnActionResult 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("CStartupRoomAction::OnAVMPLoginResult Result:0,"), std::string::npos) << out;
  EXPECT_EQ(out.find("OnInitModuleFailed"), std::string::npos) << out;
  // Entry in its order, then exit, then nothing after the release.
  size_t at = 0;
  for (const char* call : {"component Kit.Create(AudioDevice)\n", "component Kit.Create(VideoRenderManager)\n",
                           "component MultiAVMP.Initialize(connection,AudioDevice,VideoRenderManager,VNCRenderManager,0)\n",
                           "component FileManager2.Login(", "component MultiWBGraphicsHelper.Initialize(board)\n",
                           "component AudioDevice.StartCapture(0)\n", "component MultiAVMP.AddSourceDefault(1,0,AudioDevice)\n",
                           "component AudioDevice.StopAudioDevice()\n", "component MultiAVMP.RemoveAllSources()\n",
                           "component FileManager2.Logout()\n", "component MultiWhiteBoard.Destroy()\n"}) {
    const size_t found = out.find(call, at);
    ASSERT_NE(found, std::string::npos) << call << "\n" << out;
    at = found + 1;
  }
  EXPECT_LT(out.find("released\n"), out.find("component Kit.Create(AudioDevice)")) << out;
  // The file login's passwords and token are not printed.
  EXPECT_NE(out.find(",***,***,***,notify)\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("room-secret"), std::string::npos) << out;
  const std::string commands = testsupport::ReadFile(dir / "server.out");
  EXPECT_NE(commands.find("id 6505 "), std::string::npos) << commands;
}

// Two clients in a room of the fake, each a process with a real session: B's login is
// announced to A with B's scripted fields, B's room lock comes back to both as the
// notice, and B's logout is announced to A.
TEST(ConfTools, TwoClientsInARoomSeeEachOtherAndTheNoticeOfARequest) {
  testsupport::TempDir dir;
  const std::string home = "CORVALINK_HOME=" + dir.path();
  testsupport::ChildProcess server({"/usr/bin/env", home, CONFSERVER_PATH, "--port", "0", "--app",
                                    "21", "--sec", "2", "--room", "--script",
                                    std::string(CORVA_TEST_DATA) + "/confserver/room.script"},
                                   dir / "server.out");
  const uint16_t port = testsupport::WaitForListeningPort(dir / "server.out", 10000);
  ASSERT_NE(port, 0) << testsupport::ReadFile(dir / "server.out");
  const std::string link = "TCP:127.0.0.1:" + std::to_string(port) + ";";
  const auto login = [](int user, const char* name) {
    return "<cmd id=\"6501\" ver=\"3.0\"><RoomID val=\"812\"/><UserID val=\"" + std::to_string(user) +
           "\"/><UserName val=\"" + name + "\"/></cmd>";
  };
  testsupport::WriteFile(dir / "a.xml", login(7, "alice"));
  testsupport::WriteFile(dir / "b.xml", login(8, "bob") + R"(<cmd id="6510"><Lock val="1"/></cmd>)" +
                                            R"(<cmd id="6505"><UserID val="8"/><RoomID val="812"/></cmd>)");
  const auto client = [&](const std::string& file, int replies) {
    return std::vector<std::string>{"/usr/bin/env", home, CORECLI_PATH, "send", "--link", link, "--app", "21",
                                    "--sec", "2", "--file", file, "--wait", "20000", "--replies",
                                    std::to_string(replies)};
  };
  // A: login reply, the empty room, B entering, the lock, B leaving.
  testsupport::ChildProcess a(client(dir / "a.xml", 5), dir / "a.out");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "a.out", "OnUserEnter users=0", 15000))
      << testsupport::ReadFile(dir / "a.out");
  // B: login reply, A present, its own lock back.
  testsupport::ChildProcess b(client(dir / "b.xml", 3), dir / "b.out");
  EXPECT_EQ(b.Wait(30000), 0) << testsupport::ReadFile(dir / "b.out");
  EXPECT_EQ(a.Wait(30000), 0) << testsupport::ReadFile(dir / "a.out");

  const std::string printedA = testsupport::ReadFile(dir / "a.out");
  const std::string printedB = testsupport::ReadFile(dir / "b.out");
  const std::vector<std::string> linesA = {"OnLoginRep result=0 room=Blue", "OnUserEnter users=0\n",
                                           "OnUserEnter users=1\nuser 8 name=bob display=Bob Guest right=1 "
                                           "role=attendee\n",
                                           "OnSetRoomLock 1\n", "OnUserLeave 8\n"};
  size_t at = 0;
  for (const std::string& line : linesA) {  // in this order
    at = printedA.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << printedA;
    if (at == std::string::npos) break;
  }
  for (const char* line : {"OnLoginRep result=0 room=Blue", "OnUserEnter users=1\nuser 7 name=alice "
                                                           "display=Alice Chair right=3 role=host\n",
                           "OnSetRoomLock 1\n"})
    EXPECT_NE(printedB.find(line), std::string::npos) << line << printedB;
  EXPECT_EQ(printedB.find("OnUserLeave"), std::string::npos) << printedB;
}


TEST(ConfTools, ClientAsksTheEntranceServerForItsConfiguration) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "script",
                         "1000 stored <cmd id=\"1100\"><PlatformType val=\"mac\"/><Version val=\"5.1\"/>"
                         "<ConfigCenterAddr val=\"https://cc.example:8443\"/>"
                         "<ConfigCenterResolve val=\"1:10.0.0.1,10.0.0.2\"/></cmd>\n");
  const std::string home = "CORVALINK_HOME=" + dir.path();
  testsupport::ChildProcess server({"/usr/bin/env", home, CONFSERVER_PATH, "--port", "0", "--app",
                                    "8", "--sec", "0", "--script", dir / "script"},
                                   dir / "server.out");
  const uint16_t port = testsupport::WaitForListeningPort(dir / "server.out", 10000);
  ASSERT_NE(port, 0) << testsupport::ReadFile(dir / "server.out");
  const std::string out = dir / "client";
  testsupport::ChildProcess client(
      {"/usr/bin/env", home, CORECLI_PATH, "entrance", "--link", "TCP:127.0.0.1:" + std::to_string(port) + ";"}, out);
  EXPECT_EQ(client.Wait(30000), 0) << testsupport::ReadFile(out);
  EXPECT_NE(testsupport::ReadFile(out).find(
                "platform mac\nversion 5.1\naddress cc.example:8443\nresolve 1 10.0.0.1,10.0.0.2\n"),
            std::string::npos)
      << testsupport::ReadFile(out);

  // Nothing listens on the entrance port once the server is gone: the session is not made.
  server.Signal(SIGKILL);
  server.Wait(5000);
  const std::string refused = dir / "refused";
  testsupport::ChildProcess again(
      {"/usr/bin/env", home, CORECLI_PATH, "entrance", "--link", "TCP:127.0.0.1:" + std::to_string(port) + ";"},
      refused);
  EXPECT_EQ(again.Wait(30000), 1) << testsupport::ReadFile(refused);
  EXPECT_NE(testsupport::ReadFile(refused).find("OnEntranceConfigFailed 4098\n"), std::string::npos)
      << testsupport::ReadFile(refused);
}

TEST(ConfTools, ClientChecksForAnUpdateAtASocatPeer) {
  testsupport::TempDir dir;
  const uint16_t port = testsupport::FreePort();
  testsupport::WriteFile(dir / "peer.json",
                         R"({"xml": "<cmd id=\"10010\"><NewVersion val=\"3.3\"/><MinVersion val=\"3.0\"/>)"
                         R"(<DownloadURL val=\"https://dl.example/a.pkg\"/>)"
                         R"(<DownloadURL val=\"https://mirror.example/a.pkg\"/></cmd>"})");
  testsupport::ChildProcess peer({"socat", "TCP4-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
                                  "EXEC:/usr/bin/python3 " + std::string(CORVA_TEST_DATA) +
                                      "/updatepeer/update_peer.py " + (dir / "peer.json")},
                                 dir / "peer.out");
  ASSERT_TRUE(testsupport::WaitForTcpListener(port, 10000));
  const std::string home = "CORVALINK_HOME=" + dir.path();
  const std::string out = dir / "client";
  testsupport::ChildProcess client({"/usr/bin/env", home, CORECLI_PATH, "update-check", "--link",
                                    "TCP:127.0.0.1:" + std::to_string(port) + ";", "--product", "corvalink",
                                    "--version", "3.2"},
                                   out);
  EXPECT_EQ(client.Wait(30000), 0) << testsupport::ReadFile(out);
  const std::string printed = testsupport::ReadFile(out);
  EXPECT_NE(printed.find("result 3\nversion 3.3\naddress https://dl.example/a.pkg\n"
                         "address https://mirror.example/a.pkg\n"),
            std::string::npos)
      << printed;
}

// A room server in room mode and two front servers, A and B, that give their clients user
// ids 5001 and 5002 and name the room server. Each picks its own port: the room's is
// known before the fronts' scripts name it.
struct RoomWithTwoFronts {
  // roomLines: further lines of the room's script ("user <User>...</User>").
  explicit RoomWithTwoFronts(const testsupport::TempDir& dir, const std::string& roomLines = "")
      : home("CORVALINK_HOME=" + dir.path()), m_dir(dir) {
    testsupport::WriteFile(dir / "room.script",
                           "6501 compressed <cmd id=\"6601\" ver=\"3.0\"><Result val=\"0\"/><RoomInfo>"
                           "<Name val=\"Blue\"/></RoomInfo></cmd>\n"
                           "6501 stored <cmd id=\"6631\"><RoleEnd/></cmd>\n" +
                               roomLines);
    room = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", home, CONFSERVER_PATH, "--port", "0", "--app", "11", "--sec", "2",
                                 "--room", "--script", dir / "room.script"},
        dir / "room.out");
    roomPort = testsupport::WaitForListeningPort(dir / "room.out", 10000);
    if (roomPort == 0) return;
    frontA = Front("frontA", 5001);
    frontB = Front("frontB", 5002);
    frontPortA = testsupport::WaitForListeningPort(dir / "frontA.out", 10000);
    frontPortB = testsupport::WaitForListeningPort(dir / "frontB.out", 10000);
  }
  // All three listen; false (with what they printed) otherwise.
  ::testing::AssertionResult Listening() const {
    for (const auto& [name, port] : {std::pair<const char*, uint16_t>{"room", roomPort}, {"frontA", frontPortA},
                                     {"frontB", frontPortB}}) {
      if (port == 0)
        return ::testing::AssertionFailure()
               << name << " is not listening: " << testsupport::ReadFile(m_dir / (std::string(name) + ".out"));
    }
    return ::testing::AssertionSuccess();
  }

  const std::string home;
  uint16_t roomPort = 0;
  uint16_t frontPortA = 0;
  uint16_t frontPortB = 0;
  std::unique_ptr<testsupport::ChildProcess> room, frontA, frontB;

 private:
  std::unique_ptr<testsupport::ChildProcess> Front(const std::string& name, int userId) {
    const std::string id = std::to_string(userId);
    testsupport::WriteFile(
        m_dir / (name + ".script"),
        "30000 stored <cmd id=\"30001\"><Result val=\"0\"/><LocalUserID val=\"" + id +
            "\"/><LocalNodeID val=\"node\"/></cmd>\n"
            "30004 stored <cmd id=\"30005\"><Result val=\"0\"/><RoomNodeID val=\"room-node\"/>"
            "<RoomID val=\"801\"/><RoomUserID val=\"" + id +
            "\"/><RoomSrvNodeID val=\"srv-1\"/><Token val=\"tok\"/><Server><SrvAddr val=\"TCP:127.0.0.1:" +
            std::to_string(roomPort) + ";\"/><SrvName val=\"room\"/></Server></cmd>\n"
            "30010 stored <cmd id=\"30011\"/>\n");
    return std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", home, CONFSERVER_PATH, "--port", "0", "--app", "20",
                                 "--sec", "2", "--script", m_dir / (name + ".script")},
        m_dir / (name + ".out"));
  }

  const testsupport::TempDir& m_dir;
};

// Two clients joined through their own front servers stay in one room with --listen;
// the test's own core enters the room and sends a chat to everyone and a vote to both,
// and each listener prints them.
TEST(ConfTools, ListeningClientsPrintTheChatAndVoteSentToTheRoom) {
  testsupport::TempDir dir;
  RoomWithTwoFronts servers(dir);
  ASSERT_TRUE(servers.Listening());
  const std::string& home = servers.home;
  const uint16_t roomPort = servers.roomPort, frontPortA = servers.frontPortA, frontPortB = servers.frontPortB;

  const auto listener = [&](uint16_t frontPort, const char* user) {
    return std::vector<std::string>{"/usr/bin/env", home, CORECLI_PATH, "join", "--link",
                                    "TCP:127.0.0.1:" + std::to_string(frontPort) + ";", "--room", "801",
                                    "--user", user, "--listen", "--wait", "60000"};
  };
  testsupport::ChildProcess a(listener(frontPortA, "alice"), dir / "a.out");
  testsupport::ChildProcess b(listener(frontPortB, "bob"), dir / "b.out");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "a.out", "listening as user 5001", 20000))
      << testsupport::ReadFile(dir / "a.out");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "b.out", "listening as user 5002", 20000))
      << testsupport::ReadFile(dir / "b.out");

  // The test's own core in the room as user 7.
  testsupport::ConfDataContainerStandIn container;
  container.Start(coretest::ClientManager());
  struct Created final : IConfEventCallback {
    bool created = false;
    void OnSessionCreated(uint16_t) override { created = true; }
  } up;
  SessionEventProcessor* processor = container.GetSessionEventProcessorMap()->GetSessionEventProcessor(0);
  processor->SetCallback(&up);
  WBASE_NOTIFY notify;
  container.GetSessionMsgHandler()->GetSessionNotify(&notify);
  const std::string roomLink = "TCP:127.0.0.1:" + std::to_string(roomPort) + ";";
  const uint16_t session =
      coretest::ClientManager()->CreateSession(roomLink.c_str(), SESSION_TYPE_RELIABLE, 11, &notify);
  ASSERT_NE(session, 0);
  ASSERT_TRUE(platform::ProcessMainLoop().PumpUntil([&] { return up.created; }, 10000));
  CConfMsgProcessor& writer = *container.GetConfMsgProcessor();
  writer.SetSessionID(session);
  writer.WriteLoginReq(1, 1, "srv-1", 801, 7, 0, "carol", 1, "", 0, "", {0, 0}, 0, "");
  ChatMsgInfo chat;
  chat.dwSrcUserID = 7;
  chat.strText = "hello room";
  chat.strSrcLiveUserName = "Zo\u00eb";
  writer.WriteChatMsg(chat, nullptr);
  CVoteInfo vote;
  vote.dwVoteID = 4242;
  vote.dwCreator = 7;
  vote.strName = "Lunch";
  vote.lsItem.push_back({1, "Where?", {{"Here", 0}, {"There", 0}}, {}});
  writer.WriteStartVote(7, {5001, 5002}, vote);

  for (const char* out : {"a.out", "b.out"}) {
    SCOPED_TRACE(out);
    EXPECT_TRUE(testsupport::WaitForFileText(dir / out, "OnChatMsg from=7 to=0 text=hello room live=Zo\u00eb", 15000))
        << testsupport::ReadFile(dir / out);
    EXPECT_TRUE(testsupport::WaitForFileText(dir / out, "OnStartVote from=7 vote=4242 name=Lunch items=1\n"
                                                          "item 1 Where? options=2\n", 15000))
        << testsupport::ReadFile(dir / out);
  }
  // Each listener also saw the other and the test's core enter.
  EXPECT_NE(testsupport::ReadFile(dir / "a.out").find("OnUserEnter"), std::string::npos);
  processor->SetCallback(nullptr);
  coretest::ClientManager()->CloseSession(session);
  platform::ProcessMainLoop().PumpFor(20);
  // Ended by the test, a listener leaves the room and exits cleanly.
  for (testsupport::ChildProcess* listening : {&a, &b}) {
    listening->Signal(SIGTERM);
    EXPECT_EQ(listening->Wait(15000), 0);
  }
}

// Two meeting windows in one room, each a corecli fed requests on its standard input:
// A's room lock and chat reach B as the window's calls.
TEST(ConfTools, MeetingClientsSeeEachOthersLockAndChat) {
  testsupport::TempDir dir;
  RoomWithTwoFronts servers(dir);
  ASSERT_TRUE(servers.Listening());
  const std::string& home = servers.home;
  const uint16_t frontPortA = servers.frontPortA, frontPortB = servers.frontPortB;

  // Each client reads the requests the test writes to its standard input.
  const auto member = [&](const std::string& name, uint16_t frontPort, const char* user) {
    return std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", home, CORECLI_PATH, "join", "--link",
                                 "TCP:127.0.0.1:" + std::to_string(frontPort) + ";", "--room", "801", "--user", user,
                                 "--meeting"},
        testsupport::ChildOptions{dir / (name + ".out"), false, true});
  };
  const auto request = [](testsupport::ChildProcess& client, const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(client.in(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  };
  // B is in its meeting before A logs in: the room's list at a login reaches the join, not
  // the meeting window, so only A's later entry notice shows in B's window.
  const auto b = member("b", frontPortB, "bob");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "b.out", "in the meeting as user 5002", 20000))
      << testsupport::ReadFile(dir / "b.out");
  const auto a = member("a", frontPortA, "alice");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "a.out", "in the meeting as user 5001", 20000))
      << testsupport::ReadFile(dir / "a.out");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "b.out", "OnUserEnter(5001)", 20000))
      << testsupport::ReadFile(dir / "b.out");

  request(*a, "lock 1");
  EXPECT_TRUE(testsupport::WaitForFileText(dir / "b.out", "OnSetRoomLock(1)\n", 15000))
      << testsupport::ReadFile(dir / "b.out");
  request(*a, "chat 0 hello from alice");
  EXPECT_TRUE(testsupport::WaitForFileText(dir / "b.out", "OnChatMsg(5001,0,hello from alice,0)\n", 15000))
      << testsupport::ReadFile(dir / "b.out");
  request(*a, "leave");
  EXPECT_TRUE(testsupport::WaitForFileText(dir / "b.out", "OnUserLeave(5001)\n", 15000))
      << testsupport::ReadFile(dir / "b.out");
  request(*b, "leave");
  for (testsupport::ChildProcess* client : {a.get(), b.get()}) EXPECT_EQ(client->Wait(15000), 0);
  EXPECT_NE(testsupport::ReadFile(dir / "a.out").find("left the meeting"), std::string::npos);
}

// A asks B for its cameras and to capture 1000 pixels wide: B answers whoever is in the
// room, but its window sees the change only when the room gives A the administrator right.
TEST(ConfTools, MeetingClientsExchangeDeviceParametersAndOnlyTheChairChangesThem) {
  for (const bool chair : {true, false}) {
    SCOPED_TRACE(chair ? "A holds Right 3" : "A holds Right 1");
    testsupport::TempDir dir;
    RoomWithTwoFronts servers(
        dir, chair ? "user <User><UserID val=\"5001\"/><Right val=\"3\"/><UserLevel val=\"0\"/><Name val=\"alice\"/>"
                     "<DisplayName val=\"alice\"/><Role val=\"chair\"/><DataState val=\"0\"/>"
                     "<VNCState val=\"0\"/></User>\n"
                   : "");
    ASSERT_TRUE(servers.Listening());
    const auto member = [&](const std::string& name, uint16_t frontPort, const char* user) {
      return std::make_unique<testsupport::ChildProcess>(
          std::vector<std::string>{"/usr/bin/env", servers.home, CORECLI_PATH, "join", "--link",
                                   "TCP:127.0.0.1:" + std::to_string(frontPort) + ";", "--room", "801", "--user",
                                   user, "--meeting", "--cameras", "2", "--mics", "1"},
          testsupport::ChildOptions{dir / (name + ".out"), false, true});
    };
    const auto request = [](testsupport::ChildProcess& client, const std::string& line) {
      const std::string text = line + "\n";
      ASSERT_EQ(write(client.in(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
    };
    const auto b = member("b", servers.frontPortB, "bob");
    ASSERT_TRUE(testsupport::WaitForFileText(dir / "b.out", "in the meeting as user 5002", 20000))
        << testsupport::ReadFile(dir / "b.out");
    const auto a = member("a", servers.frontPortA, "alice");
    ASSERT_TRUE(testsupport::WaitForFileText(dir / "a.out", "in the meeting as user 5001", 20000))
        << testsupport::ReadFile(dir / "a.out");
    ASSERT_TRUE(testsupport::WaitForFileText(dir / "b.out", "OnUserEnter(5001)", 20000))
        << testsupport::ReadFile(dir / "b.out");

    request(*a, "vparams 5002");
    EXPECT_TRUE(testsupport::WaitForFileText(dir / "a.out", "OnVideoParamRep(5002,5001,Camera 0|Camera 1)\n", 15000))
        << testsupport::ReadFile(dir / "a.out");
    request(*a, "setv 5002 1000");
    // The chat after it comes the same way: once B shows it, the change was handled.
    request(*a, "chat 0 after the change");
    ASSERT_TRUE(testsupport::WaitForFileText(dir / "b.out", "OnChatMsg(5001,0,after the change,0)\n", 15000))
        << testsupport::ReadFile(dir / "b.out");
    const std::string seen = testsupport::ReadFile(dir / "b.out");
    EXPECT_EQ(seen.find("OnSetVideoParamByRemote(5001,640x480)\n") != std::string::npos, chair) << seen;
    EXPECT_EQ(seen.find("OnSetVideoParamByRemote"), seen.rfind("OnSetVideoParamByRemote")) << seen;
    request(*a, "leave");
    request(*b, "leave");
    for (testsupport::ChildProcess* client : {a.get(), b.get()}) EXPECT_EQ(client->Wait(15000), 0);
  }
}

}  // namespace
