// The Windows meeting room (kqcore room) and the macOS core's meeting window (corecli
// join --meeting) in one room of the fake server in room mode, each through a front
// server of its own: what one side does in the room (entering, locking, data rights,
// layouts, leaving), the other's room or window shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/TempDir.h"
#include "tests/winappconfig/ConfigFiles.h"
#include "tests/winsessions/CoreCallRecorder.h"
#include "tests/winsessions/ProtocolKit.h"
#include "tests/winsessions/ScriptedFront.h"
#include "tests/winsessions/SessionKit.h"
#include "windows/client/meetingcore/LayoutProtocol.h"
#include "windows/client/meetingcore/MeetingServerProtocol.h"

namespace sessiontest {
namespace {

using testsupport::FakeConfServer;

constexpr uint32_t kMacRoomUser = 5001;
constexpr uint32_t kWindowsRoomUser = 5002;

// A room layout of one screen in normal mode, as the room server sends it (6613).
std::string OneScreenLayout() {
  meetingcore::MeetingLayoutInfo layout;
  layout.mapScreen[0] = meetingcore::LayoutScreen{};
  TiXmlElement cmd("cmd");
  EXPECT_TRUE(meetingcore::MeetingServerProtocol::WriteWndStateList(&cmd, layout));
  cmd.SetAttribute("id", 6613);
  return Printed(cmd);
}

TEST(RoomInterop, TheWindowsRoomAndTheMacWindowSeeEachOthersRoomChanges) {
  testsupport::TempDir dir;
  FakeConfServer room{Framework()};
  ASSERT_TRUE(StartScriptedRoom(room));
  // Both hold the room right: the server lets them lock the room.
  room.SetRoomUser(kMacRoomUser, RoomUserXml(kMacRoomUser, "mac"));
  room.SetRoomUser(kWindowsRoomUser, RoomUserXml(kWindowsRoomUser, "winnie"));
  FakeConfServer macFront{Framework()}, winFront{Framework()};
  ASSERT_TRUE(macFront.Start(20, SESSION_SECURITY_NONE));
  ASSERT_TRUE(winFront.Start(20, SESSION_SECURITY_NONE));
  ScriptFront(macFront, kMacRoomUser, room.AddrLink());
  ScriptFront(winFront, kWindowsRoomUser, room.AddrLink());

  appconfigtest::WriteProductConfig(dir / "config.data", "<ProductID>KQT200</ProductID><Version>5.1.0.7</Version>");
  std::ofstream(dir / "password") << "w1n-pass\n";
  const std::string win = dir / "win.out";
  testsupport::ChildProcess windows({KQCORE_PATH, "room", "--config", dir / "config.data", "--doc", dir / "win",
                                     "--front", winFront.AddrLink(), "--user", "winnie", "--password-file",
                                     dir / "password"},
                                    testsupport::ChildOptions{win, false, true});
  ASSERT_TRUE(testsupport::WaitForFileText(win, "room ready", 20000)) << testsupport::ReadFile(win);

  // The macOS user comes in after the Windows room took the session: the room sees it.
  std::filesystem::create_directories(dir / "mac");
  const std::string mac = dir / "mac.out";
  testsupport::ChildProcess core({"/usr/bin/env", "CORVALINK_HOME=" + (dir / "mac"), CORECLI_PATH, "join", "--link",
                                  macFront.AddrLink(), "--room", "801", "--user", "mac", "--meeting"},
                                 testsupport::ChildOptions{mac, false, true});
  ASSERT_TRUE(testsupport::WaitForFileText(mac, "in the meeting as user 5001", 20000)) << testsupport::ReadFile(mac);
  EXPECT_TRUE(testsupport::WaitForFileText(win, "OnUserEnter 5001", 20000)) << testsupport::ReadFile(win);
  EXPECT_TRUE(testsupport::WaitForFileText(mac, "OnUserEnter(5002)", 20000)) << testsupport::ReadFile(mac);

  // The room server's layout reaches the Windows room, which keeps it; the mode the room
  // then sets is the one the macOS window reads.
  uint16_t windowsSession = 0;
  for (const auto& command : room.Commands())
    if (command.commandId == 6501 && windowsSession == 0) windowsSession = command.sessionId;
  ASSERT_NE(windowsSession, 0);
  ASSERT_EQ(room.Send(windowsSession, OneScreenLayout(), testsupport::ConfPacking::kStored), S_OK);
  ASSERT_TRUE(testsupport::WaitForFileText(win, "OnRoomLayout 1 screens 1", 20000)) << testsupport::ReadFile(win);
  Say(windows, "layout 3");
  EXPECT_TRUE(testsupport::WaitForFileText(mac, "layout screen 0 mode 3", 20000)) << testsupport::ReadFile(mac);
  EXPECT_TRUE(testsupport::WaitForFileText(win, "OnRoomLayout 3 screens 1", 20000)) << testsupport::ReadFile(win);

  Say(core, "lock 1");
  EXPECT_TRUE(testsupport::WaitForFileText(win, "OnRoomInfoState 5001 0x1 Lock 1", 20000))
      << testsupport::ReadFile(win);

  Say(windows, "data 5001 2");
  EXPECT_TRUE(testsupport::WaitForFileText(mac, "OnUserDataState(5001,2)", 20000)) << testsupport::ReadFile(mac);

  Say(core, "leave");
  EXPECT_TRUE(testsupport::WaitForFileText(win, "OnUserState 0x0 5001", 20000)) << testsupport::ReadFile(win);
  EXPECT_TRUE(testsupport::WaitForFileText(win, "OnUserLeave 5001", 20000)) << testsupport::ReadFile(win);
  EXPECT_EQ(core.Wait(20000), 0) << testsupport::ReadFile(mac);

  // The macOS user comes back and sees the Windows user, then sees it leave.
  const std::string back = dir / "mac-back.out";
  testsupport::ChildProcess again({"/usr/bin/env", "CORVALINK_HOME=" + (dir / "mac"), CORECLI_PATH, "join", "--link",
                                   macFront.AddrLink(), "--room", "801", "--user", "mac", "--meeting"},
                                  testsupport::ChildOptions{back, false, true});
  ASSERT_TRUE(testsupport::WaitForFileText(back, "OnUserEnter(5002)", 20000)) << testsupport::ReadFile(back);
  Say(windows, "logout");
  EXPECT_EQ(windows.Wait(30000), 0) << testsupport::ReadFile(win);
  EXPECT_TRUE(testsupport::WaitForFileText(back, "OnUserLeave(5002)", 20000)) << testsupport::ReadFile(back);
  Say(again, "leave");
  EXPECT_EQ(again.Wait(20000), 0) << testsupport::ReadFile(back);
  EXPECT_TRUE(room.WaitForCommand([](const testsupport::FakeConfCommand& command) { return command.commandId == 6505; }, 20000));
}

}  // namespace
}  // namespace sessiontest
