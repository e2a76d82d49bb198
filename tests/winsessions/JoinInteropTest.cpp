// The macOS core (corecli join --listen) and a Windows meeting (kqcore join) in one room
// of the fake server in room mode, each through a front server of its own that gives it
// its user id and names the room server: each side sees the other user enter under the
// name of its room login, and the macOS side sees the Windows user leave once the
// Windows side cancels.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/TempDir.h"
#include "tests/winappconfig/ConfigFiles.h"
#include "tests/winsessions/SessionKit.h"

namespace sessiontest {
namespace {

using testsupport::FakeConfReply;
using testsupport::FakeConfServer;

// A front server that gives its user this room user id and names the room server.
void ScriptFront(FakeConfServer& front, uint32_t userId, const std::string& roomLink) {
  const std::string id = std::to_string(userId);
  front.OnCommand(30000, {FakeConfReply{"<cmd id=\"30001\"><Result val=\"0\"/><LocalUserID val=\"" + id +
                                        "\"/><LocalNodeID val=\"node\"/></cmd>"}});
  front.OnCommand(30002, {FakeConfReply{"<cmd id=\"30003\"><Result val=\"0\"/><RoomNodeID val=\"tree\"/>"
                                        "<IsTopNode val=\"1\"/><RoomInfo><Name val=\"Blue\"/><RoomID val=\"801\"/>"
                                        "</RoomInfo></cmd>"}});
  front.OnCommand(30004, {FakeConfReply{"<cmd id=\"30005\"><Result val=\"0\"/><RoomNodeID val=\"room-node\"/>"
                                        "<RoomID val=\"801\"/><RoomUserID val=\"" + id +
                                        "\"/><RoomSrvNodeID val=\"srv-1\"/><Token val=\"tok\"/><Server><SrvAddr val=\"" +
                                        roomLink + "\"/><SrvName val=\"room\"/></Server></cmd>"}});
  front.OnCommand(30010, {FakeConfReply{"<cmd id=\"30011\"/>"}});
}

TEST(JoinInterop, EachSideSeesTheOtherUserEnterAndTheWindowsUserLeave) {
  testsupport::TempDir dir;
  FakeConfServer room{Framework()};
  ASSERT_TRUE(room.Start(11, SESSION_SECURITY_NONE));
  room.SetRoomMode(true);
  room.OnCommand(6501, {FakeConfReply{R"(<cmd id="6601" ver="3.0"><Result val="0"/><RoomInfo><Name val="Blue"/>)"
                                      R"(</RoomInfo></cmd>)",
                                      testsupport::ConfPacking::kCompressed},
                        FakeConfReply{R"(<cmd id="6631"><RoleEnd/></cmd>)"}});
  FakeConfServer macFront{Framework()}, winFront{Framework()};
  ASSERT_TRUE(macFront.Start(20, SESSION_SECURITY_NONE));
  ASSERT_TRUE(winFront.Start(20, SESSION_SECURITY_NONE));
  ScriptFront(macFront, 5001, room.AddrLink());
  ScriptFront(winFront, 5002, room.AddrLink());

  // The Windows meeting first: its room is started when the macOS user comes in, so the
  // room reads that user's 6602 with the participant readers.
  appconfigtest::WriteProductConfig(dir / "config.data", "<ProductID>KQT200</ProductID><Version>5.1.0.7</Version>");
  std::ofstream(dir / "password") << "w1n-pass\n";
  testsupport::ChildProcess windows({KQCORE_PATH, "join", "--config", dir / "config.data", "--doc", dir / "win",
                                     "--front", winFront.AddrLink(), "--user", "winnie", "--password-file",
                                     dir / "password", "--cancel-after", "60000"},
                                    dir / "win.out");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "win.out", "StartMeeting 1", 20000))
      << testsupport::ReadFile(dir / "win.out");
  EXPECT_NE(testsupport::ReadFile(dir / "win.out").find("OnStartupComplete 0"), std::string::npos)
      << testsupport::ReadFile(dir / "win.out");

  testsupport::ChildProcess mac({"/usr/bin/env", "CORVALINK_HOME=" + dir.path(), CORECLI_PATH, "join", "--link",
                                 macFront.AddrLink(), "--room", "801", "--user", "carol", "--listen", "--wait",
                                 "60000"},
                                dir / "mac.out");
  EXPECT_TRUE(testsupport::WaitForFileText(dir / "win.out", "entered user 5001 name=carol", 20000))
      << testsupport::ReadFile(dir / "win.out") << testsupport::ReadFile(dir / "mac.out");
  EXPECT_TRUE(testsupport::WaitForFileText(dir / "mac.out", "user 5002 name=winnie", 20000))
      << testsupport::ReadFile(dir / "mac.out") << testsupport::ReadFile(dir / "win.out");

  // The Windows user leaves: Cancel sends 6505, the room tells the macOS user 6605.
  windows.Signal(SIGTERM);
  EXPECT_EQ(windows.Wait(30000), 0) << testsupport::ReadFile(dir / "win.out");
  EXPECT_TRUE(testsupport::WaitForFileText(dir / "mac.out", "OnUserLeave 5002", 15000))
      << testsupport::ReadFile(dir / "mac.out");
  mac.Signal(SIGTERM);
  EXPECT_EQ(mac.Wait(15000), 0);
}

}  // namespace
}  // namespace sessiontest
