// The macOS core (corecli join --listen) and a Windows meeting (kqcore join) in one room
// of the fake server in room mode, each through a front server of its own that gives it
// its user id and names the room server: the macOS side sees the Windows user enter
// under the name of its room login and leave once the Windows side cancels; the Windows
// meeting's room reads a macOS user entering after it.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/TempDir.h"
#include "tests/winappconfig/ConfigFiles.h"
#include "tests/winsessions/ScriptedFront.h"
#include "tests/winsessions/SessionKit.h"

namespace sessiontest {
namespace {

using testsupport::FakeConfServer;

// corecli join --listen as NAME through its own front server; its output goes to NAME.out.
testsupport::ChildProcess MacJoin(const testsupport::TempDir& dir, const FakeConfServer& front, const std::string& name) {
  std::filesystem::create_directories(dir / name);
  return testsupport::ChildProcess({"/usr/bin/env", "CORVALINK_HOME=" + (dir / name), CORECLI_PATH, "join", "--link",
                                    front.AddrLink(), "--room", "801", "--user", name, "--listen", "--wait", "60000"},
                                   dir / (name + ".out"));
}

TEST(JoinInterop, MacAndWindowsUsersSeeEachOtherEnterAndTheWindowsUserLeave) {
  testsupport::TempDir dir;
  FakeConfServer room{Framework()};
  ASSERT_TRUE(StartScriptedRoom(room));
  FakeConfServer carolFront{Framework()}, winFront{Framework()}, daveFront{Framework()};
  ASSERT_TRUE(carolFront.Start(20, SESSION_SECURITY_NONE));
  ASSERT_TRUE(winFront.Start(20, SESSION_SECURITY_NONE));
  ASSERT_TRUE(daveFront.Start(20, SESSION_SECURITY_NONE));
  ScriptFront(carolFront, 5001, room.AddrLink());
  ScriptFront(winFront, 5002, room.AddrLink());
  ScriptFront(daveFront, 5003, room.AddrLink());

  // A room's users present reach a newcomer before its room takes the session; each side
  // therefore sees the other come in after it: carol sees the Windows user, the Windows
  // meeting's room sees dave (read by the participant readers).
  testsupport::ChildProcess carol = MacJoin(dir, carolFront, "carol");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "carol.out", "listening as user 5001", 20000))
      << testsupport::ReadFile(dir / "carol.out");

  appconfigtest::WriteProductConfig(dir / "config.data", "<ProductID>KQT200</ProductID><Version>5.1.0.7</Version>");
  std::ofstream(dir / "password") << "w1n-pass\n";
  testsupport::ChildProcess windows({KQCORE_PATH, "join", "--config", dir / "config.data", "--doc", dir / "win",
                                     "--front", winFront.AddrLink(), "--user", "winnie", "--password-file",
                                     dir / "password", "--cancel-after", "60000"},
                                    dir / "win.out");
  EXPECT_TRUE(testsupport::WaitForFileText(dir / "carol.out", "user 5002 name=winnie", 20000))
      << testsupport::ReadFile(dir / "carol.out") << testsupport::ReadFile(dir / "win.out");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "win.out", "StartMeeting 1", 20000))
      << testsupport::ReadFile(dir / "win.out");
  EXPECT_NE(testsupport::ReadFile(dir / "win.out").find("OnStartupComplete 0"), std::string::npos)
      << testsupport::ReadFile(dir / "win.out");

  testsupport::ChildProcess dave = MacJoin(dir, daveFront, "dave");
  EXPECT_TRUE(testsupport::WaitForFileText(dir / "win.out", "entered user 5003 name=dave", 20000))
      << testsupport::ReadFile(dir / "win.out") << testsupport::ReadFile(dir / "dave.out");

  // dave's room listens before the Windows user leaves, or the 6605 would reach dave's
  // start-up instead.
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "dave.out", "listening as user 5003", 20000))
      << testsupport::ReadFile(dir / "dave.out");
  // The Windows user leaves: Cancel sends 6505, the room tells the others 6605.
  windows.Signal(SIGTERM);
  EXPECT_EQ(windows.Wait(30000), 0) << testsupport::ReadFile(dir / "win.out");
  EXPECT_TRUE(testsupport::WaitForFileText(dir / "carol.out", "OnUserLeave 5002", 15000))
      << testsupport::ReadFile(dir / "carol.out");
  EXPECT_TRUE(testsupport::WaitForFileText(dir / "dave.out", "OnUserLeave 5002", 15000))
      << testsupport::ReadFile(dir / "dave.out");
  dave.Signal(SIGTERM);
  carol.Signal(SIGTERM);
  EXPECT_EQ(dave.Wait(15000), 0);
  EXPECT_EQ(carol.Wait(15000), 0);
}

}  // namespace
}  // namespace sessiontest
