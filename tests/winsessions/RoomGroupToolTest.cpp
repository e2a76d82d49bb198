// kqcore room's group-room, vote and mixing commands beside the macOS core's meeting
// window (corecli join --meeting) in one room of the fake server in room mode: what the
// Windows room sends, the macOS window shows, and the group rooms the macOS side makes
// reach the Windows room's observer lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/TempDir.h"
#include "tests/winappconfig/ConfigFiles.h"
#include "tests/winsessions/CoreCallRecorder.h"
#include "tests/winsessions/ScriptedFront.h"
#include "tests/winsessions/SessionKit.h"

namespace sessiontest {
namespace {

using testsupport::FakeConfServer;
using testsupport::ReadFile;
using testsupport::WaitForFileText;

constexpr uint32_t kToolMacUser = 5001;
constexpr uint32_t kToolWindowsUser = 5002;

class RoomGroupTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartScriptedRoom(room));
    room.SetRoomUser(kToolMacUser, RoomUserXml(kToolMacUser, "mac"));
    room.SetRoomUser(kToolWindowsUser, RoomUserXml(kToolWindowsUser, "winnie"));
    ASSERT_TRUE(macFront.Start(20, SESSION_SECURITY_NONE));
    ASSERT_TRUE(winFront.Start(20, SESSION_SECURITY_NONE));
    ScriptFront(macFront, kToolMacUser, room.AddrLink());
    ScriptFront(winFront, kToolWindowsUser, room.AddrLink());
    appconfigtest::WriteProductConfig(dir / "config.data", "<ProductID>KQT200</ProductID><Version>5.1.0.7</Version>");
    std::ofstream(dir / "password") << "w1n-pass\n";
    windows = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{KQCORE_PATH, "room", "--config", dir / "config.data", "--doc", dir / "win", "--front",
                                 winFront.AddrLink(), "--user", "winnie", "--password-file", dir / "password"},
        testsupport::ChildOptions{win, false, true});
    ASSERT_TRUE(WaitForFileText(win, "room ready", 20000)) << ReadFile(win);
    std::filesystem::create_directories(dir / "mac");
    core = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", "CORVALINK_HOME=" + (dir / "mac"), CORECLI_PATH, "join", "--link",
                                 macFront.AddrLink(), "--room", "801", "--user", "mac", "--meeting"},
        testsupport::ChildOptions{mac, false, true});
    ASSERT_TRUE(WaitForFileText(mac, "in the meeting as user 5001", 20000)) << ReadFile(mac);
    ASSERT_TRUE(WaitForFileText(win, "OnUserEnter 5001", 20000)) << ReadFile(win);
  }
  void TearDown() override {
    if (core) Say(*core, "leave");
    if (windows) Say(*windows, "logout");
    if (core) {
      EXPECT_EQ(core->Wait(20000), 0) << ReadFile(mac);
    }
    if (windows) {
      EXPECT_EQ(windows->Wait(30000), 0) << ReadFile(win);
    }
  }
  static void Say(const testsupport::ChildProcess& child, const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(::write(child.in(), text.data(), text.size()), ssize_t(text.size())) << line;
  }

  testsupport::TempDir dir;
  FakeConfServer room{Framework()};
  FakeConfServer macFront{Framework()}, winFront{Framework()};
  const std::string win = dir / "win.out";
  const std::string mac = dir / "mac.out";
  std::unique_ptr<testsupport::ChildProcess> windows, core;
};

TEST_F(RoomGroupTool, VotesGroupRoomsAndMixingFromTheCommandLine) {
  Say(*windows, "vote start 31 5001 Lunch;where;1:Place:north,south");
  EXPECT_TRUE(WaitForFileText(mac, "OnStartVote(5002,31)", 20000)) << ReadFile(mac);
  Say(*windows, "vote result 31 5001 2 2 0 Lunch;where;1:Place:north=2,south=0");
  EXPECT_TRUE(WaitForFileText(mac, "OnBrdVoteResult(5002,31)", 20000)) << ReadFile(mac);

  Say(*core, "group create Team 5002");
  EXPECT_TRUE(WaitForFileText(win, "OnGroupRoomInfo 9001 Team", 20000)) << ReadFile(win);
  EXPECT_TRUE(WaitForFileText(win, "OnGroupRoomInvite 5001 9001 Team right 1", 20000)) << ReadFile(win);
  Say(*windows, "group close 9001");
  EXPECT_TRUE(WaitForFileText(win, "OnGroupRoomClose 9001", 20000)) << ReadFile(win);

  Say(*windows, "mix query");
  Say(*windows, "vote start 32");
  EXPECT_TRUE(WaitForFileText(win, "unknown operation: vote start 32", 20000)) << ReadFile(win);
  EXPECT_TRUE(room.WaitForCommands(1, 1000));
  bool queried = false;
  for (const auto& command : room.Commands()) queried |= command.commandId == 6520;
  EXPECT_TRUE(queried);
  EXPECT_EQ(ReadFile(win).find("not sent"), std::string::npos) << ReadFile(win);
}

}  // namespace
}  // namespace sessiontest
