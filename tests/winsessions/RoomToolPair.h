#pragma once
// The Windows meeting room (kqcore room) and the macOS core's meeting window (corecli
// join --meeting) as processes in one room of the fake server in room mode, each through
// a front server of its own. The Windows user holds the room right; the macOS user holds
// it when the suite says.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/TempDir.h"
#include "tests/winappconfig/ConfigFiles.h"
#include "tests/winsessions/CoreCallRecorder.h"
#include "tests/winsessions/ScriptedFront.h"
#include "tests/winsessions/SessionKit.h"

namespace sessiontest {

struct RoomToolPair {
  static constexpr uint32_t kMacUser = 5001;
  static constexpr uint32_t kWindowsUser = 5002;

  // The room and both front servers, then the Windows room until it is ready.
  // serverGroups: server groups the room login reply gives too.
  void StartWindows(bool macHoldsTheRoomRight, const std::string& serverGroups = "") {
    ASSERT_TRUE(StartScriptedRoom(room, serverGroups));
    if (macHoldsTheRoomRight) room.SetRoomUser(kMacUser, RoomUserXml(kMacUser, "mac"));
    room.SetRoomUser(kWindowsUser, RoomUserXml(kWindowsUser, "winnie"));
    ASSERT_TRUE(macFront.Start(20, SESSION_SECURITY_NONE));
    ASSERT_TRUE(winFront.Start(20, SESSION_SECURITY_NONE));
    ScriptFront(macFront, kMacUser, room.AddrLink());
    ScriptFront(winFront, kWindowsUser, room.AddrLink());
    appconfigtest::WriteProductConfig(dir / "config.data", "<ProductID>KQT200</ProductID><Version>5.1.0.7</Version>");
    std::ofstream(dir / "password") << "w1n-pass\n";
    // Its home inside the test's folder, so that every file it writes is the test's.
    std::filesystem::create_directories(dir / "home");
    windows = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", "HOME=" + (dir / "home"), KQCORE_PATH, "room", "--config",
                                 dir / "config.data", "--doc", dir / "win", "--front", winFront.AddrLink(), "--user",
                                 "winnie", "--password-file", dir / "password"},
        testsupport::ChildOptions{win, false, true});
    ASSERT_TRUE(testsupport::WaitForFileText(win, "room ready", 20000)) << testsupport::ReadFile(win);
  }

  void JoinMac() {
    std::filesystem::create_directories(dir / "mac");
    core = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", "CORVALINK_HOME=" + (dir / "mac"), CORECLI_PATH, "join", "--link",
                                 macFront.AddrLink(), "--room", "801", "--user", "mac", "--meeting"},
        testsupport::ChildOptions{mac, false, true});
    ASSERT_TRUE(testsupport::WaitForFileText(mac, "in the meeting as user 5001", 20000)) << testsupport::ReadFile(mac);
  }

  // Both leave, each exiting 0.
  void Leave() {
    if (windows) {
      Say(*windows, "logout");
      EXPECT_EQ(windows->Wait(30000), 0) << testsupport::ReadFile(win);
      windows.reset();
    }
    if (core) {
      Say(*core, "leave");
      EXPECT_EQ(core->Wait(20000), 0) << testsupport::ReadFile(mac);
      core.reset();
    }
  }

  testsupport::TempDir dir;
  testsupport::FakeConfServer room{Framework()};
  testsupport::FakeConfServer macFront{Framework()}, winFront{Framework()};
  const std::string win = dir / "win.out";
  const std::string mac = dir / "mac.out";
  std::unique_ptr<testsupport::ChildProcess> windows, core;
};

}  // namespace sessiontest
