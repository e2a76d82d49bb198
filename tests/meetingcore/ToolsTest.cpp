// The fake conference server and the command-line client, each in a process of its own.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"

namespace {

TEST(ConfTools, ClientSendsACommandAndPrintsTheScriptedReply) {
  testsupport::TempDir dir;
  const uint16_t port = testsupport::FreePort();
  testsupport::WriteFile(dir / "script",
                         "# room login, answered compressed\n"
                         "6501 compressed <cmd id=\"6601\"><Result val=\"0\"/><RoomInfo><Name val=\"Blue\"/>"
                         "</RoomInfo></cmd>\n");
  testsupport::WriteFile(dir / "cmd.xml", R"(<cmd id="6501"><RoomID val="7"/><Token val="abc"/></cmd>)");
  const std::string home = "CORVALINK_HOME=" + dir.path();
  testsupport::ChildProcess server({"/usr/bin/env", home, CONFSERVER_PATH, "--port", std::to_string(port), "--app",
                                    "11", "--sec", "2", "--script", dir / "script"},
                                   dir / "server.out");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "server.out", "listening " + std::to_string(port), 10000))
      << testsupport::ReadFile(dir / "server.out");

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
  const uint16_t port = testsupport::FreePort();
  const std::string home = "CORVALINK_HOME=" + dir.path();
  testsupport::ChildProcess server({"/usr/bin/env", home, CONFSERVER_PATH, "--port", std::to_string(port), "--app",
                                    "20", "--sec", "2", "--script",
                                    std::string(CORVA_TEST_DATA) + "/confserver/front-login.script"},
                                   dir / "server.out");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "server.out", "listening " + std::to_string(port), 10000))
      << testsupport::ReadFile(dir / "server.out");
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
  const uint16_t port = testsupport::FreePort();
  const std::string home = "CORVALINK_HOME=" + dir.path();
  testsupport::ChildProcess server({"/usr/bin/env", home, CONFSERVER_PATH, "--port", std::to_string(port), "--app",
                                    "20,11", "--sec", "2", "--script",
                                    std::string(CORVA_TEST_DATA) + "/confserver/join.script"},
                                   dir / "server.out");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "server.out", "listening " + std::to_string(port), 10000))
      << testsupport::ReadFile(dir / "server.out");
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
  const std::string commands = testsupport::ReadFile(dir / "server.out");
  for (const char* id : {"id 30000 ", "id 30004 ", "id 6501 "})
    EXPECT_NE(commands.find(id), std::string::npos) << id << commands;
}

// Two clients in a room of the fake, each a process with a real session: B's login is
// announced to A with B's scripted fields, B's room lock comes back to both as the
// notice, and B's logout is announced to A.
TEST(ConfTools, TwoClientsInARoomSeeEachOtherAndTheNoticeOfARequest) {
  testsupport::TempDir dir;
  const uint16_t port = testsupport::FreePort();
  const std::string home = "CORVALINK_HOME=" + dir.path();
  const std::string link = "TCP:127.0.0.1:" + std::to_string(port) + ";";
  testsupport::ChildProcess server({"/usr/bin/env", home, CONFSERVER_PATH, "--port", std::to_string(port), "--app",
                                    "21", "--sec", "2", "--room", "--script",
                                    std::string(CORVA_TEST_DATA) + "/confserver/room.script"},
                                   dir / "server.out");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "server.out", "listening " + std::to_string(port), 10000))
      << testsupport::ReadFile(dir / "server.out");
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
  const uint16_t port = testsupport::FreePort();
  testsupport::WriteFile(dir / "script",
                         "1000 stored <cmd id=\"1100\"><PlatformType val=\"mac\"/><Version val=\"5.1\"/>"
                         "<ConfigCenterAddr val=\"https://cc.example:8443\"/>"
                         "<ConfigCenterResolve val=\"1:10.0.0.1,10.0.0.2\"/></cmd>\n");
  const std::string home = "CORVALINK_HOME=" + dir.path();
  testsupport::ChildProcess server({"/usr/bin/env", home, CONFSERVER_PATH, "--port", std::to_string(port), "--app",
                                    "8", "--sec", "0", "--script", dir / "script"},
                                   dir / "server.out");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "server.out", "listening " + std::to_string(port), 10000))
      << testsupport::ReadFile(dir / "server.out");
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

}  // namespace
