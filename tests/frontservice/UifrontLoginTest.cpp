// `uifront login` in a process of its own, over the login fleet it starts itself.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <sstream>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/LoginFleet.h"
#include "tests/support/TempDir.h"

namespace {

// The completion lines the tool printed, without the core's log lines between them.
std::string Completions(const std::string& printed) {
  std::string lines;
  std::istringstream in(printed);
  for (std::string line; std::getline(in, line);)
    for (const char* prefix : {"entrance ", "addresses ", "login ", "join ", "core state "})
      if (line.rfind(prefix, 0) == 0) lines += line + "\n";
  return lines;
}

struct ToolCase {
  const char* args;
  int exitCode;
  const char* addresses;  // the lines it must print ("" none)
  const char* login;
  const char* join = "";
};

TEST(UifrontLogin, PrintsTheRoadsCompletionsAndNeverThePassword) {
  const ToolCase cases[] = {
      {"login --account alice alice-password-1", 0, "addresses 1 YES\n", "\nlogin 2 \n"},
      {"login --phone 13800000000 000000", 1, "addresses 1 YES\n", "\nlogin 0 "},
      {"login --room", 2, "", ""},
      {"login --room 801", 2, "", ""},
      // The typed server's entrance names the centre; the room wants its password.
      {"login --room 801 --nick Bob --room-pass room-pass-7", 0, "entrance 1 \naddresses 1 YES\n", "\nlogin 2 \n",
       "\njoin 3 \njoin 5 \ncore state 6\n"},
      {"login --room 801 --nick Bob --room-pass wrong-one", 1, "entrance 1 \n", "\nlogin 2 \n", "\njoin 3 \njoin 4 \n"},
      {"login --room 801 --nick Bob", 1, "entrance 1 \n", "\nlogin 2 \n", "\njoin 3 \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    testsupport::TempDir dir;
    const std::string output = dir.path() + "/out.txt";
    const std::string command = "CORVALINK_HOME='" + dir.path() + "' '" + UIFRONT_PATH + "' " + c.args + " 2>/dev/null";
    testsupport::ChildProcess tool({"/bin/sh", "-c", command}, output);
    ASSERT_TRUE(tool.Started());
    EXPECT_EQ(tool.Wait(90000), c.exitCode);
    const std::string printed = testsupport::ReadFile(output);
    const std::string completions = Completions(printed);
    EXPECT_NE(completions.find(c.addresses), std::string::npos) << printed;
    EXPECT_NE(completions.find(c.login), std::string::npos) << printed;
    EXPECT_NE(completions.find(c.join), std::string::npos) << printed;
    EXPECT_EQ(printed.find("alice-password-1"), std::string::npos) << "the password reached the output";
    EXPECT_EQ(printed.find("room-pass-7"), std::string::npos) << "the room password reached the output";
  }
}

TEST(UifrontLogin, RunsTheRoomRoadOnAFleetNamedInAFile) {
  testsupport::LoginFleet fleet;
  ASSERT_TRUE(fleet.Started());
  ASSERT_TRUE(fleet.StartRoomServer(CONFSERVER_PATH)) << fleet.RoomServerOutput();
  testsupport::TempDir dir;
  ASSERT_TRUE(fleet.WriteFleetFile(dir / "fleet"));
  const std::string output = dir / "out.txt";
  const std::string command = "CORVALINK_HOME='" + dir.path() + "' '" + UIFRONT_PATH + "' login --fleet '" + (dir / "fleet") +
                              "' --room 801 --nick Erin --room-pass room-pass-7 2>/dev/null";
  testsupport::ChildProcess tool({"/bin/sh", "-c", command}, output);
  ASSERT_TRUE(tool.Started());
  EXPECT_EQ(tool.Wait(90000), 0);
  const std::string printed = testsupport::ReadFile(output);
  EXPECT_EQ(Completions(printed), "entrance 1 \naddresses 1 YES\nlogin 2 \njoin 3 \njoin 5 \ncore state 6\n") << printed;
  // The fleet's room server saw the room login with the password typed at the prompt.
  EXPECT_NE(fleet.RoomServerOutput().find("<RoomPassword val=\"room-pass-7\""), std::string::npos);
}

TEST(UifrontLogin, TheRoomRoadWaitsForASlowCentreAndReportsTheDevice) {
  testsupport::LoginFleet fleet;
  ASSERT_TRUE(fleet.Started());
  fleet.SetSlowReplies(2000);
  ASSERT_TRUE(fleet.StartRoomServer(CONFSERVER_PATH, true)) << fleet.RoomServerOutput();
  testsupport::TempDir dir;
  // A participant already in the room, through the meeting core of corecli.
  const std::string peerOut = dir / "peer.out";
  std::filesystem::create_directories(dir / "peer");
  testsupport::ChildProcess peer(
      {"/usr/bin/env", "CORVALINK_HOME=" + (dir / "peer"), CORECLI_PATH, "join", "--link",
       "TCP:127.0.0.1:" + std::to_string(fleet.RoomServerPort()) + ";", "--room", "801", "--user", "Peer", "--password",
       "room-pass-7", "--meeting"},
      testsupport::ChildOptions{peerOut, false, true});
  ASSERT_TRUE(testsupport::WaitForFileText(peerOut, "in the meeting as user", 30000)) << testsupport::ReadFile(peerOut);
  // The room's membership notices the peer's meeting window got so far (its own among them).
  auto onlineNotices = [&] {
    const std::string text = testsupport::ReadFile(peerOut);
    size_t count = 0;
    for (size_t at = text.find("OnUserOnline("); at != std::string::npos; at = text.find("OnUserOnline(", at + 1)) ++count;
    return count;
  };
  testsupport::WaitForFileText(peerOut, "OnUserOnline(", 5000);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const size_t before = onlineNotices();
  ASSERT_TRUE(fleet.WriteFleetFile(dir / "fleet"));
  const std::string output = dir / "out.txt";
  const std::string command = "CORVALINK_HOME='" + dir.path() + "' '" + UIFRONT_PATH + "' login --fleet '" + (dir / "fleet") +
                              "' --room 801 --nick Erin --room-pass room-pass-7 2>/dev/null";
  testsupport::ChildProcess tool({"/bin/sh", "-c", command}, output);
  ASSERT_TRUE(tool.Started());
  EXPECT_EQ(tool.Wait(90000), 0);
  const std::string printed = testsupport::ReadFile(output);
  EXPECT_EQ(Completions(printed), "entrance 1 \naddresses 1 YES\nlogin 2 \njoin 3 \njoin 5 \ncore state 6\n") << printed;
  std::string paths;
  for (const auto& request : fleet.Centre().Requests()) paths += request.path + "\n";
  EXPECT_NE(paths.find("/servers/addresses\n"), std::string::npos) << paths;
  EXPECT_NE(paths.find("/features/network\n"), std::string::npos) << paths;
  ASSERT_NE(paths.find("/analysis/v2/clients/devices/\n"), std::string::npos) << paths;
  for (const auto& request : fleet.Centre().Requests()) {
    if (request.path != "/analysis/v2/clients/devices/") continue;
    // The agent's identifier of this machine, as uifront device names it.
    const std::string device = testsupport::ShellOutput("CORVALINK_HOME='" + dir.path() + "' '" + UIFRONT_PATH +
                                                        "' device | sed -n 's/^deviceId //p'");
    ASSERT_GT(device.size(), 1u);
    EXPECT_NE(request.body.find("\"deviceId\":\"" + device.substr(0, device.size() - 1) + "\""), std::string::npos)
        << request.body;
    EXPECT_NE(request.body.find("\"meeting\":{\"meetingStatus\":\"in\",\"bpartnerId\":"), std::string::npos) << request.body;
  }
  // The newcomer's arrival reached the peer already in the room.
  for (int waited = 0; waited < 10000 && onlineNotices() <= before; waited += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GT(onlineNotices(), before) << testsupport::ReadFile(peerOut);
}

}  // namespace
