// The fake conference server and the command-line client, each in a process of its own.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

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

}  // namespace
