// uibridge states: the login, start-up, entrance and update adaptors on the real
// container against the fake conference server's scripts and the update peer behind
// socat, on loopback; every delegate call as the tool prints it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"

namespace {

std::string Link(uint16_t port) { return "TCP:127.0.0.1:" + std::to_string(port) + ";"; }

// The lines the delegates printed (On..., Input..., Room...), in order.
std::string Calls(const std::string& printed) {
  std::string calls;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("On", 0) == 0 || line.rfind("Input", 0) == 0 || line.rfind("RoomInfoObj", 0) == 0)
      calls += line + "\n";
  return calls;
}

class StatesTool : public ::testing::Test {
 protected:
  // The fake conference server on the script, its port.
  uint16_t Serve(const std::string& apps, const std::string& script, const std::string& security = "0") {
    m_server = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", Home(), CONFSERVER_PATH, "--port", "0", "--app", apps, "--sec", security,
                                 "--script", script},
        m_dir / "server.out");
    return testsupport::WaitForListeningPort(m_dir / "server.out", 10000);
  }
  // uibridge states with the arguments: its exit code; *printed gets its output.
  // `secret` goes to standard input (for "--password -").
  int Run(std::vector<std::string> args, std::string* printed, const std::string& secret = "") {
    std::vector<std::string> command = {"/usr/bin/env", Home(), UIBRIDGE_PATH, "states"};
    command.insert(command.end(), args.begin(), args.end());
    const std::string out = m_dir / ("client" + std::to_string(++m_runs));
    testsupport::ChildProcess client(command, testsupport::ChildOptions{out, false, true});
    const std::string line = secret + "\n";
    if (write(client.in(), line.data(), line.size()) != ssize_t(line.size())) return -1;
    const int code = client.Wait(60000);
    *printed = testsupport::ReadFile(out);
    return code;
  }
  std::string Home() const { return "CORVALINK_HOME=" + m_dir.path(); }

  testsupport::TempDir m_dir;
  std::unique_ptr<testsupport::ChildProcess> m_server;
  int m_runs = 0;
};

TEST_F(StatesTool, FrontLoginListsTheRoomsThenTheResult) {
  const uint16_t port = Serve("20", std::string(CORVA_TEST_DATA) + "/confserver/front-login.script", "2");
  ASSERT_NE(port, 0) << testsupport::ReadFile(m_dir / "server.out");
  std::string printed;
  EXPECT_EQ(Run({"front-login", "--link", Link(port), "--user", "alice", "--password", "-"}, &printed, "s3cret"), 0)
      << printed;
  EXPECT_EQ(Calls(printed),
            "OnActionResult: 0\nOnLoadRoomList: 3\nRoomInfoObj 801 Blue\nRoomInfoObj 802 Green\nRoomInfoObj 803 Red\n")
      << printed;
}

TEST_F(StatesTool, StartupReportsEachStepThenTheResult) {
  const uint16_t port = Serve("20,11", std::string(CORVA_TEST_DATA) + "/confserver/join.script", "2");
  ASSERT_NE(port, 0) << testsupport::ReadFile(m_dir / "server.out");
  std::string printed;
  EXPECT_EQ(Run({"startup", "--link", Link(port), "--room", "801"}, &printed), 0) << printed;
  EXPECT_EQ(Calls(printed),
            "OnState: 2\nOnState: 11\nOnState: 12\nOnState: 2\nOnState: 3\nOnState: 5\nOnState: 6\nOnState: 7\n"
            "OnState: 8\nOnActionResult: 0\n")
      << printed;
}

TEST_F(StatesTool, StartupAfterTheRoomPasswordGoesToStep12OrStep8) {
  const uint16_t port = Serve("20,11", std::string(CORVA_TEST_DATA) + "/confserver/join.script", "2");
  ASSERT_NE(port, 0) << testsupport::ReadFile(m_dir / "server.out");
  std::string printed;
  // YES: step 12 (the room login) follows the connection, without the check of step 11.
  EXPECT_EQ(Run({"startup", "--link", Link(port), "--room", "801", "--mode", "12"}, &printed), 0) << printed;
  EXPECT_EQ(Calls(printed),
            "OnState: 2\nOnState: 12\nOnState: 2\nOnState: 3\nOnState: 5\nOnState: 6\nOnState: 7\nOnState: 8\n"
            "OnActionResult: 0\n")
      << printed;
  // NO: step 8 at once, which needs the front session a fresh start does not have.
  EXPECT_EQ(Run({"startup", "--link", Link(port), "--room", "801", "--mode", "8"}, &printed), 1) << printed;
  EXPECT_EQ(Calls(printed), "OnSessionCreateFailed\n") << printed;
}

TEST_F(StatesTool, EntranceGivesTheThreeTextsAndARefusedSession4098) {
  testsupport::WriteFile(m_dir / "script",
                         "1000 stored <cmd id=\"1100\"><PlatformType val=\"mac\"/><Version val=\"5.1\"/>"
                         "<ConfigCenterAddr val=\"https://cc.example:8443\"/></cmd>\n");
  const uint16_t port = Serve("8", m_dir / "script");
  ASSERT_NE(port, 0) << testsupport::ReadFile(m_dir / "server.out");
  std::string printed;
  EXPECT_EQ(Run({"entrance", "--link", Link(port)}, &printed), 0) << printed;
  EXPECT_EQ(Calls(printed), "OnEntranceConfigRep:mac version:5.1 downloadUrl:cc.example:8443\n") << printed;
  m_server->Signal(SIGKILL);
  m_server->Wait(5000);
  EXPECT_EQ(Run({"entrance", "--link", Link(port)}, &printed), 1) << printed;
  // Refused: the session is never made (4098); 4099 is a session that closed later.
  EXPECT_EQ(Calls(printed), "OnEntranceConfigFailed: 4098\n") << printed;
}

TEST_F(StatesTool, EntranceReplyWithoutAnAddressIsMinusOne) {
  testsupport::WriteFile(m_dir / "script",
                         "1000 stored <cmd id=\"1100\"><PlatformType val=\"mac\"/><Version val=\"5.1\"/></cmd>\n");
  const uint16_t port = Serve("8", m_dir / "script");
  ASSERT_NE(port, 0) << testsupport::ReadFile(m_dir / "server.out");
  std::string printed;
  EXPECT_EQ(Run({"entrance", "--link", Link(port)}, &printed), 1) << printed;
  EXPECT_EQ(Calls(printed), "OnEntranceConfigFailed: -1\n") << printed;
}

TEST_F(StatesTool, UpdateOffersTheVersionWithItsFlagAndNoServerIsFailure2) {
  struct Case {
    std::string local;
    std::string expected;
  };
  // Below the newest: flag 0; below the minimum: flag 1.
  for (const Case& c : {Case{"3.2", "OnNeedUpdate:0"}, Case{"2.9", "OnNeedUpdate:1"}}) {
    SCOPED_TRACE(c.local);
    testsupport::WriteFile(m_dir / "peer.json",
                           R"({"xml": "<cmd id=\"10010\"><NewVersion val=\"3.3\"/><MinVersion val=\"3.0\"/>)"
                           R"(<DownloadURL val=\"https://dl.example/a.pkg\"/>)"
                           R"(<DownloadURL val=\"https://mirror.example/a.pkg\"/></cmd>"})");
    const auto peerCommand = [&](uint16_t port) -> std::vector<std::string> {
      return {"socat", "TCP4-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
              "EXEC:/usr/bin/python3 " + std::string(CORVA_TEST_DATA) + "/updatepeer/update_peer.py " +
                  (m_dir / "peer.json")};
    };
    uint16_t port = 0;
    const auto peer = testsupport::StartListeningChild(peerCommand, m_dir / "peer.out", &port, 20000);
    ASSERT_TRUE(peer);
    std::string printed;
    EXPECT_EQ(Run({"update", "--link", Link(port), "--version", c.local}, &printed), 0) << printed;
    EXPECT_EQ(Calls(printed),
              c.expected + " updateVersion:3.3 downloadUrl:https://dl.example/a.pkg,https://mirror.example/a.pkg\n")
        << printed;
    peer->Signal(SIGTERM);
    peer->Wait(5000);
  }
  std::string printed;
  EXPECT_EQ(Run({"update", "--link", Link(testsupport::FreePort())}, &printed), 0) << printed;
  EXPECT_EQ(Calls(printed), "OnCheckUpdateFail: 2\n") << printed;
}

}  // namespace
