// The fake conference server and the command-line client, each in a process of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>
#include <regex>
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
#include "tests/support/MeetingRoomClients.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::ChairUser;
using testsupport::MeetingClients;
using testsupport::RoomWithTwoFronts;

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

// --cpu adds the CPU time at the room login's acceptance and at the result, nothing else.
TEST(ConfTools, ClientJoinWithCpuPrintsTheTimeAtTheRoomLoginAndTheResult) {
  testsupport::TempDir dir;
  const std::string home = "CORVALINK_HOME=" + dir.path();
  testsupport::ChildProcess server({"/usr/bin/env", home, CONFSERVER_PATH, "--port", "0", "--app", "20,11", "--sec",
                                    "0", "--script", std::string(CORVA_TEST_DATA) + "/confserver/join.script"},
                                   dir / "server.out");
  const uint16_t port = testsupport::WaitForListeningPort(dir / "server.out", 10000);
  ASSERT_NE(port, 0) << testsupport::ReadFile(dir / "server.out");
  const std::string out = dir / "client";
  testsupport::ChildProcess client({"/usr/bin/env", home, CORECLI_PATH, "join", "--link",
                                    "TCP:127.0.0.1:" + std::to_string(port) + ";", "--room", "801", "--user", "alice",
                                    "--password", "Room-s3cret", "--cpu"},
                                   out);
  EXPECT_EQ(client.Wait(30000), 0) << testsupport::ReadFile(out);
  const std::string text = testsupport::ReadFile(out);
  std::string trace;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("On", 0) == 0 || line.rfind("join cpu", 0) == 0)
      trace += std::regex_replace(line, std::regex("^(join cpu (room-login )?)[0-9]+ us$"), "$1N us") + "\n";
  EXPECT_EQ(trace,
            "OnState 2\nOnState 11\nOnState 12\nOnState 2\nOnState 3\nOnState 5\njoin cpu room-login N us\n"
            "OnState 6\nOnState 7\nOnState 8\nOnActionResult 0\njoin cpu N us\n");
  EXPECT_EQ(text.find("Room-s3cret"), std::string::npos) << text;
  EXPECT_EQ(text.find("tok-1"), std::string::npos) << text;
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
// announced to A with B's scripted fields, B (an attendee) is refused the room lock,
// which A never sees, and B's logout is announced to A.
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
  // A: login reply, the empty room, B entering, B leaving.
  testsupport::ChildProcess a(client(dir / "a.xml", 4), dir / "a.out");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "a.out", "OnUserEnter users=0", 15000))
      << testsupport::ReadFile(dir / "a.out");
  // B: login reply, A present, the refusal of its lock.
  testsupport::ChildProcess b(client(dir / "b.xml", 3), dir / "b.out");
  EXPECT_EQ(b.Wait(30000), 0) << testsupport::ReadFile(dir / "b.out");
  EXPECT_EQ(a.Wait(30000), 0) << testsupport::ReadFile(dir / "a.out");

  const std::string printedA = testsupport::ReadFile(dir / "a.out");
  const std::string printedB = testsupport::ReadFile(dir / "b.out");
  const std::vector<std::string> linesA = {"OnLoginRep result=0 room=Blue", "OnUserEnter users=0\n",
                                           "OnUserEnter users=1\nuser 8 name=bob display=Bob Guest right=1 "
                                           "role=attendee\n",
                                           "OnUserLeave 8\n"};
  size_t at = 0;
  for (const std::string& line : linesA) {  // in this order
    at = printedA.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << printedA;
    if (at == std::string::npos) break;
  }
  for (const char* line : {"OnLoginRep result=0 room=Blue", "OnUserEnter users=1\nuser 7 name=alice "
                                                           "display=Alice Chair right=3 role=host\n",
                           "OnSysMsg type=1 text=Room lock refused: no room right\n"})
    EXPECT_NE(printedB.find(line), std::string::npos) << line << printedB;
  EXPECT_EQ(printedB.find("OnUserLeave"), std::string::npos) << printedB;
  EXPECT_EQ(printedA.find("OnSetRoomLock"), std::string::npos) << printedA;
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
  testsupport::WriteFile(dir / "peer.json",
                         R"({"xml": "<cmd id=\"10010\"><NewVersion val=\"3.3\"/><MinVersion val=\"3.0\"/>)"
                         R"(<DownloadURL val=\"https://dl.example/a.pkg\"/>)"
                         R"(<DownloadURL val=\"https://mirror.example/a.pkg\"/></cmd>"})");
  uint16_t port = 0;
  const auto peer = testsupport::StartListeningChild(
      [&](uint16_t p) -> std::vector<std::string> {
        return {"socat", "TCP4-LISTEN:" + std::to_string(p) + ",bind=127.0.0.1,reuseaddr,fork",
                "EXEC:/usr/bin/python3 " + std::string(CORVA_TEST_DATA) + "/updatepeer/update_peer.py " +
                    (dir / "peer.json")};
      },
      dir / "peer.out", &port, 20000);
  ASSERT_TRUE(peer);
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
// A (client 0)'s room lock and chat reach B (client 1) as the window's calls.
TEST(ConfTools, MeetingClientsSeeEachOthersLockAndChat) {
  testsupport::TempDir dir;
  RoomWithTwoFronts servers(dir, ChairUser(5001));
  ASSERT_TRUE(servers.Listening());
  MeetingClients clients(dir, servers, {CORECLI_PATH, "join"});
  // A's window lists B from the room's answer to its login, B's window gets A's entry
  // notice.
  ASSERT_TRUE(clients.JoinSecondThenFirst());
  EXPECT_NE(clients.Printed(0).find("OnUserEnter(5002)"), std::string::npos) << clients.Printed(0);

  clients.Request(0, "lock 1");
  EXPECT_TRUE(clients.Shows(1, "OnSetRoomLock(1)\n"));
  clients.Request(0, "chat 0 hello from alice");
  EXPECT_TRUE(clients.Shows(1, "OnChatMsg(5001,0,hello from alice,0)\n"));
  clients.Request(0, "leave");
  EXPECT_TRUE(clients.Shows(1, "OnUserLeave(5001)\n"));
  EXPECT_EQ(clients.Leave(1), 0);
  EXPECT_EQ(clients.Wait(0), 0);
  EXPECT_NE(clients.Printed(0).find("left the meeting"), std::string::npos) << clients.Printed(0);
}

// The same room through the user interface's meeting-room adaptor: two uibridge
// processes, A's lock and chat reach B's notify, and each rates its network.
TEST(ConfTools, UiBridgeMeetingClientsSeeEachOthersLockAndChatThroughTheAdaptor) {
  testsupport::TempDir dir;
  RoomWithTwoFronts servers(dir, ChairUser(5001));
  ASSERT_TRUE(servers.Listening());
  MeetingClients clients(dir, servers, {UIBRIDGE_PATH, "meeting"}, {});
  // Each prints what its meeting window hears.
  ASSERT_TRUE(clients.JoinSecondThenFirst("OnUserEnter user:5001\n"));
  clients.Request(0, "lock 1");
  EXPECT_TRUE(clients.Shows(1, "OnSetRoomLock 1\n"));
  clients.Request(0, "chat 0 hello through the adaptor");
  EXPECT_TRUE(clients.Shows(1, "hello through the adaptor"));
  // Connected, with the kit's media component and no loss, the rating is 5.
  clients.Request(1, "net");
  EXPECT_TRUE(clients.Shows(1, "net 5\n"));
  // A request the room does not answer (operate 3 is none it knows) still waits when A
  // leaves, and leaving answers it NO once.
  clients.Request(0, "rights 3 1 0");
  clients.Request(0, "leave");
  EXPECT_TRUE(clients.Shows(1, "OnUserLeave 5001\n"));
  EXPECT_EQ(clients.Leave(1), 0);
  EXPECT_EQ(clients.Wait(0), 0);
  const std::string printed = clients.Printed(0);
  EXPECT_NE(printed.find("left the meeting"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("unknown request"), std::string::npos) << printed;
  EXPECT_NE(printed.find("rights answered NO without a reply\n"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("rights answered NO without a reply\n"), printed.rfind("rights answered NO without a reply\n"))
      << printed;
}

// Exclusive rights between two uibridge processes in one room: the room grants a free
// right, refuses one another user holds and names the holder, and tells the room of
// every change; the share-then-layout chain applies for the layout only when nobody
// holds it.
TEST(ConfTools, UiBridgeMeetingClientsShareExclusiveRightsThroughTheRoom) {
  testsupport::TempDir dir;
  RoomWithTwoFronts servers(dir, ChairUser(5001));
  ASSERT_TRUE(servers.Listening());
  MeetingClients clients(dir, servers, {UIBRIDGE_PATH, "meeting"}, {});
  ASSERT_TRUE(clients.JoinSecondThenFirst("OnUserEnter user:5001\n"));
  // Each client's answers since the given point of its output.
  const auto answersAfter = [&](size_t i, size_t from) { return clients.Printed(i).substr(from); };

  // B takes the screen; A hears the room's notice of it.
  clients.Request(1, "rights 1 4 0");
  EXPECT_TRUE(clients.Shows(1, "rights answered YES operate 1 rights 4 user 5002 index 0\n"));
  // A's apply is refused and names B; a query names B too.
  clients.Request(0, "rights 1 4 0");
  EXPECT_TRUE(clients.Shows(0, "rights answered NO operate 1 rights 4 user 5002 index 0\n"));
  clients.Request(0, "rights 4 4 0");
  EXPECT_TRUE(clients.Shows(0, "rights answered YES operate 4 rights 4 user 5002 index 0\n"));

  // Two whiteboards of A: the first reply answers both, newest first, and the second
  // reply finds nothing waiting.
  size_t mark = clients.Printed(0).size();
  clients.Request(0, "rights 1 6 1");
  clients.Request(0, "rights 1 6 2");
  clients.Request(0, "rights 4 6 2");  // after both replies
  ASSERT_TRUE(clients.Shows(0, "rights answered YES operate 4 rights 6 user 5001 index 2\n"));
  std::string since = answersAfter(0, mark);
  const std::string first = "rights answered YES operate 1 rights 6 user 5001 index 1\n";
  EXPECT_NE(since.find(first), std::string::npos) << since;
  EXPECT_NE(since.find(first), since.rfind(first)) << since;
  EXPECT_EQ(since.find("rights answered YES operate 1 rights 6 user 5001 index 2"), std::string::npos) << since;

  // B holds the layout: A's whiteboard share is granted, the query names B, so no apply,
  // and the completion gets the query's flag with the share reply.
  clients.Request(1, "rights 1 1 0");
  EXPECT_TRUE(clients.Shows(1, "rights answered YES operate 1 rights 1 user 5002 index 0\n"));
  mark = clients.Printed(0).size();
  clients.Request(0, "share-layout 6");
  EXPECT_TRUE(clients.Shows(0, "share-layout answered YES operate 1 rights 6 user 5001 index 0\n"));
  // B's whiteboard share is refused (A holds it): NO once, and no layout query from B.
  clients.Request(1, "share-layout 6");
  EXPECT_TRUE(clients.Shows(1, "share-layout answered NO operate 1 rights 6 user 5001 index 0\n"));
  // B gives the layout up; A's next share applies for it and gets it.
  clients.Request(1, "rights 0 1 0");
  EXPECT_TRUE(clients.Shows(1, "rights answered YES operate 0 rights 1 user 0 index 0\n"));
  clients.Request(1, "rights 0 4 0");
  EXPECT_TRUE(clients.Shows(1, "rights answered YES operate 0 rights 4 user 0 index 0\n"));
  clients.Request(0, "share-layout 4");
  EXPECT_TRUE(clients.Shows(0, "share-layout answered YES operate 1 rights 4 user 5001 index 0\n"));
  clients.Request(1, "rights 4 1 0");
  EXPECT_TRUE(clients.Shows(1, "rights answered YES operate 4 rights 1 user 5001 index 0\n"));

  clients.Request(0, "leave");
  EXPECT_TRUE(clients.Shows(1, "OnUserLeave 5001\n"));
  // A's rights went with A.
  clients.Request(1, "rights 4 1 0");
  EXPECT_TRUE(clients.Shows(1, "rights answered YES operate 4 rights 1 user 0 index 0\n"));
  EXPECT_EQ(clients.Leave(1), 0);
  EXPECT_EQ(clients.Wait(0), 0);

  // What each sent: the layout was applied for by A once (the free round), by B once
  // (its own request), and B never queried it for a refused share.
  const std::string room = testsupport::ReadFile(dir / "room.out");
  const auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = room.find(what); at != std::string::npos; at = room.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<Operation val=\"1\" /><RightType val=\"1\" />"), 2u) << room;
  EXPECT_EQ(count("<Operation val=\"4\" /><RightType val=\"1\" />"), 4u) << room;
}

// A asks B for its cameras and to capture 1000 pixels wide: B answers, and its window sees
// the change, only when the room gives A the administrator right.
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
    MeetingClients clients(dir, servers, {CORECLI_PATH, "join"}, {"--meeting", "--cameras", "2", "--mics", "1"});
    ASSERT_TRUE(clients.JoinSecondThenFirst());

    clients.Request(0, "vparams 5002");
    if (chair) {
      EXPECT_TRUE(clients.Shows(0, "OnVideoParamRep(5002,5001,Camera 0|Camera 1)\n"));
    }
    clients.Request(0, "setv 5002 1000");
    // The chat after it comes the same way: once B shows it, the change was handled.
    clients.Request(0, "chat 0 after the change");
    ASSERT_TRUE(clients.Shows(1, "OnChatMsg(5001,0,after the change,0)\n"));
    const std::string seen = clients.Printed(1);
    EXPECT_EQ(seen.find("OnSetVideoParamByRemote(5001,640x480)\n") != std::string::npos, chair) << seen;
    EXPECT_EQ(seen.find("OnSetVideoParamByRemote"), seen.rfind("OnSetVideoParamByRemote")) << seen;
    // B's chat back follows any answer B sent to A's request.
    clients.Request(1, "chat 0 seen");
    ASSERT_TRUE(clients.Shows(0, "OnChatMsg(5002,0,seen,0)\n"));
    EXPECT_EQ(clients.Printed(0).find("OnVideoParamRep") != std::string::npos, chair) << clients.Printed(0);
    clients.Request(0, "leave");
    EXPECT_EQ(clients.Leave(1), 0);
    EXPECT_EQ(clients.Wait(0), 0);
  }
}

// Clients join one after another: each sees the members already there as soon as its
// meeting starts, and the earlier ones see it enter. The first then follows the
// second's data right, mute and devices, and receives its audio once it opens.
TEST(ConfTools, ALateJoinerSeesTheMembersPresentAndFollowsTheirNotices) {
  for (const int count : {2, 3}) {
    SCOPED_TRACE(std::to_string(count) + " clients");
    testsupport::TempDir dir;
    RoomWithTwoFronts servers(dir, "", count);
    ASSERT_TRUE(servers.Listening());
    testsupport::WriteFile(dir / "kit.json", R"({"microphones": ["Mic"], "cameras": ["Front"]})");
    MeetingClients clients(dir, servers, {CORECLI_PATH, "join"});
    // The last to join is the one the test follows; the first has a traced kit.
    for (int i = count - 1; i >= 0; --i) {
      ASSERT_TRUE(clients.Join(size_t(i), i == 0 ? std::vector<std::string>{"--fake-components", dir / "kit.json"}
                                                 : std::vector<std::string>{}));
    }
    // Every window lists every other member.
    for (int i = 0; i < count; ++i)
      for (int j = 0; j < count; ++j)
        if (i != j) {
          EXPECT_TRUE(clients.Shows(size_t(i), "OnUserEnter(" + std::to_string(MeetingClients::User(j)) + ")"));
        }
    // Client 0 joined last: the others were there before its meeting started.
    const std::string joined = clients.Printed(0);
    const size_t start = joined.find("in the meeting as user 5001");
    for (int j = 1; j < count; ++j)
      EXPECT_LT(joined.find("OnUserEnter(" + std::to_string(MeetingClients::User(j)) + ")"), start) << joined;

    for (const char* request : {"data 5002 2", "mute 5002 1", "avinfo 1 0", "audio 2"}) clients.Request(1, request);
    for (const char* seen : {"OnUserDataState(5002,2)", "OnUserAudioOutMute(5002,1)", "OnUserAVInfoState(5002)",
                             "OnUserAudioState(5002,0,2)"})
      EXPECT_TRUE(clients.Shows(0, seen));
    for (int i = count - 1; i >= 0; --i) EXPECT_EQ(clients.Leave(size_t(i)), 0);
    EXPECT_NE(clients.Printed(0).find("component MultiAVMP.StartRecvMediaDefault(5002,1,"), std::string::npos)
        << clients.Printed(0);
  }
}

// The room server's answers to the room commands between two and three meeting clients;
// client 0 holds the administrator right. Each case is checked in every window; a chat
// to everyone from the case's actor after its request shows that what did not come
// never will.
TEST(ConfTools, RoomCommandsBetweenMeetingClients) {
  struct Case {
    const char* name;
    size_t actor;
    std::string request;
    // What window i must show, and must not, once the case is over ("" for nothing).
    std::function<std::string(size_t)> shown;
    std::function<std::string(size_t)> hidden;
  };
  const auto none = [](size_t) { return std::string(); };
  const std::string longText(70000, 'x');
  const std::vector<Case> cases = {
      {"role permission", 0, "role attendee Chat 0",
       [](size_t) { return std::string("OnRolePermissionNotify(attendee,Chat,"); }, none},
      {"user permission", 0, "perm 5002 Audio 0",
       [](size_t) { return std::string("OnUserPermissionNotify(5002,Audio,"); }, none},
      {"private chat", 0, "chat 5002 just for you",
       [](size_t i) { return i <= 1 ? std::string("OnChatMsg(5001,5002,just for you,0)") : std::string(); },
       [](size_t i) { return i >= 2 ? std::string("just for you") : std::string(); }},
      {"attendee lock", 1, "lock 1",
       [](size_t i) { return i == 1 ? std::string("OnSysMsg(1,Room lock refused: no room right)") : std::string(); },
       [](size_t) { return std::string("OnSetRoomLock(1)"); }},
      {"chat too long", 0, "chat 0 " + longText,
       [](size_t i) { return i == 0 ? std::string("chat of 70000 bytes not sent") : std::string(); },
       [](size_t) { return std::string("xxxxxxxxxxxxxxxxxxxx"); }},
      {"group room", 0, "group create Breakout 5002",
       [](size_t i) {
         return i == 1 ? std::string("OnGroupRoomInvite(5001,9001,1)") : std::string("OnGroupRoomInfo([1])");
       },
       none},
      {"kick", 0, "kick 5002",
       [](size_t i) { return i == 1 ? std::string("OnUserKicked(5001)") : std::string("OnUserLeave(5002)"); }, none},
  };
  for (const int count : {2, 3}) {
    SCOPED_TRACE(std::to_string(count) + " clients");
    testsupport::TempDir dir;
    RoomWithTwoFronts servers(dir, ChairUser(5001), count);
    ASSERT_TRUE(servers.Listening());
    MeetingClients clients(dir, servers, {CORECLI_PATH, "join"});
    for (int i = 0; i < count; ++i) ASSERT_TRUE(clients.Join(size_t(i)));
    for (int i = 0; i < count - 1; ++i) ASSERT_TRUE(clients.Shows(size_t(i), "OnUserEnter(" + std::to_string(5001 + count - 1) + ")"));
    int sentinel = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      clients.Request(c.actor, c.request);
      if (std::string(c.name) == "group room") {
        // Client 1 goes into the group room; closing it sends it back.
        ASSERT_TRUE(clients.Shows(1, "OnGroupRoomInvite(5001,9001,1)"));
        clients.Request(1, "group enter 9001");
        ASSERT_TRUE(clients.Shows(1, "in group room 9001"));
        EXPECT_TRUE(clients.Shows(0, "OnUserGroupStateMsg(5002,2)"));
        clients.Request(0, "group close 9001");
        EXPECT_TRUE(clients.Shows(1, "OnCloseGroupRoom([1])"));
        EXPECT_TRUE(clients.Shows(1, "back in the main room 801"));
      }
      // The actor's own chat after its request: the room handles both in turn.
      const std::string mark = "sentinel " + std::to_string(++sentinel);
      clients.Request(c.actor, "chat 0 " + mark);
      for (int i = 0; i < count; ++i) {
        // The kicked client hears no chat after its kick: it waits for the kick itself.
        if (std::string(c.name) == "kick" && i == 1) {
          ASSERT_TRUE(clients.Shows(1, "OnUserKicked(5001)")) << clients.Printed(1);
          continue;
        }
        ASSERT_TRUE(clients.Shows(size_t(i), "OnChatMsg(" + std::to_string(MeetingClients::User(c.actor)) + ",0," +
                                                 mark + ",0)"));
      }
      for (int i = 0; i < count; ++i) {
        const std::string printed = clients.Printed(size_t(i));
        if (!c.shown(size_t(i)).empty()) {
          EXPECT_NE(printed.find(c.shown(size_t(i))), std::string::npos) << "window " << i << "\n" << printed;
        }
        if (!c.hidden(size_t(i)).empty()) {
          EXPECT_EQ(printed.find(c.hidden(size_t(i))), std::string::npos) << "window " << i;
        }
      }
    }
    // The kicked client left on its own, with the kick as the reason.
    EXPECT_EQ(clients.Wait(1), 1);
    EXPECT_NE(clients.Printed(1).find("left the meeting"), std::string::npos);
    // The long chat was refused with one error line, not logged whole.
    const std::string first = clients.Printed(0);
    size_t errors = 0;
    for (size_t at = first.find("WriteCmd: command 6512 of 70"); at != std::string::npos;
         at = first.find("WriteCmd: command 6512 of 70", at + 1))
      ++errors;
    EXPECT_EQ(errors, 1u);
    for (int i = 0; i < count; ++i)
      if (i != 1) {
        EXPECT_EQ(clients.Leave(size_t(i)), 0);
      }
  }
}

// A third session writes a remote video change to B under the chair's id: the room
// stamps its own id over it, so B refuses the change of a participant without the right.
TEST(ConfTools, TheRoomStampsTheSenderOfAUserMessageSoAForgedIdIsRefused) {
  testsupport::TempDir dir;
  RoomWithTwoFronts servers(dir, ChairUser(5001));
  ASSERT_TRUE(servers.Listening());
  MeetingClients clients(dir, servers, {CORECLI_PATH, "join"});
  ASSERT_TRUE(clients.Join(0));
  ASSERT_TRUE(clients.Join(1));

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
  const std::string roomLink = "TCP:127.0.0.1:" + std::to_string(servers.roomPort) + ";";
  const uint16_t session =
      coretest::ClientManager()->CreateSession(roomLink.c_str(), SESSION_TYPE_RELIABLE, 11, &notify);
  ASSERT_NE(session, 0);
  ASSERT_TRUE(platform::ProcessMainLoop().PumpUntil([&] { return up.created; }, 10000));
  CConfMsgProcessor& writer = *container.GetConfMsgProcessor();
  writer.SetSessionID(session);
  writer.WriteLoginReq(1, 1, "srv-1", 801, 7, 0, "mallory", 1, "", 0, "", {0, 0}, 0, "");
  ASSERT_TRUE(clients.Shows(1, "OnUserEnter(7)"));
  VideoParam param;
  param.nWidth = 1000;
  writer.WriteSetVideoParam(5001, 5002, param, 0);  // claims to be the chair
  ChatMsgInfo chat;
  chat.dwSrcUserID = 7;
  chat.strText = "after the forged change";
  writer.WriteChatMsg(chat, nullptr);
  ASSERT_TRUE(clients.Shows(1, "OnChatMsg(7,0,after the forged change,0)"));
  const std::string seen = clients.Printed(1);
  EXPECT_EQ(seen.find("OnSetVideoParamByRemote"), std::string::npos) << seen;
  EXPECT_NE(seen.find("OnSetVideoParam from user 7 without the right to change devices"), std::string::npos) << seen;

  processor->SetCallback(nullptr);
  coretest::ClientManager()->CloseSession(session);
  platform::ProcessMainLoop().PumpFor(20);
  for (size_t i : {size_t(0), size_t(1)}) EXPECT_EQ(clients.Leave(i), 0);
}

}  // namespace
