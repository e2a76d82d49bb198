// The Windows room's chat, caption, quick roll call and watermark (kqcore room) beside
// the macOS core's meeting window (corecli join --meeting) in one room of the fake
// server in room mode: what one side sends, the other's observers or window show.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/log/LogScramble.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/TempDir.h"
#include "tests/winappconfig/ConfigFiles.h"
#include "tests/winsessions/CoreCallRecorder.h"
#include "tests/winsessions/ScriptedFront.h"
#include "tests/winsessions/SessionKit.h"

namespace sessiontest {
namespace controlinterop {
namespace {

using testsupport::FakeConfServer;
using testsupport::ReadFile;
using testsupport::WaitForFileText;

constexpr uint32_t kMacUser = 5001;
constexpr uint32_t kWindowsUser = 5002;

// One room with the Windows room (an administrator of it) in it; the macOS user, a plain
// attendee, joins when the test says.
class RoomControlInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartScriptedRoom(room));
    room.SetRoomUser(kWindowsUser, RoomUserXml(kWindowsUser, "winnie"));
    ASSERT_TRUE(macFront.Start(20, SESSION_SECURITY_NONE));
    ASSERT_TRUE(winFront.Start(20, SESSION_SECURITY_NONE));
    ScriptFront(macFront, kMacUser, room.AddrLink());
    ScriptFront(winFront, kWindowsUser, room.AddrLink());
    appconfigtest::WriteProductConfig(dir / "config.data", "<ProductID>KQT200</ProductID><Version>5.1.0.7</Version>");
    std::ofstream(dir / "password") << "w1n-pass\n";
    std::filesystem::create_directories(dir / "home");
    windows = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", "HOME=" + (dir / "home"), KQCORE_PATH, "room", "--config",
                                 dir / "config.data", "--doc", dir / "win", "--front", winFront.AddrLink(), "--user",
                                 "winnie", "--password-file", dir / "password"},
        testsupport::ChildOptions{win, false, true});
    ASSERT_TRUE(WaitForFileText(win, "room ready", 20000)) << ReadFile(win);
  }
  void JoinMac() {
    std::filesystem::create_directories(dir / "mac");
    core = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", "CORVALINK_HOME=" + (dir / "mac"), CORECLI_PATH, "join", "--link",
                                 macFront.AddrLink(), "--room", "801", "--user", "mac", "--meeting"},
        testsupport::ChildOptions{mac, false, true});
    ASSERT_TRUE(WaitForFileText(mac, "in the meeting as user 5001", 20000)) << ReadFile(mac);
  }
  void Leave() {
    Say(*windows, "logout");
    EXPECT_EQ(windows->Wait(30000), 0) << ReadFile(win);
    if (!core) return;
    Say(*core, "leave");
    EXPECT_EQ(core->Wait(20000), 0) << ReadFile(mac);
  }

  testsupport::TempDir dir;
  FakeConfServer room{Framework()};
  FakeConfServer macFront{Framework()}, winFront{Framework()};
  const std::string win = dir / "win.out";
  const std::string mac = dir / "mac.out";
  std::unique_ptr<testsupport::ChildProcess> windows, core;
};

TEST_F(RoomControlInterop, ChatCaptionRollCallAndWaterMarkReachTheOtherSide) {
  JoinMac();
  ASSERT_TRUE(WaitForFileText(win, "OnUserEnter 5001", 20000)) << ReadFile(win);

  // Chat both ways, the Windows one in an italic GB2312 font with a Chinese face name.
  Say(*windows, "chat 0 font=\xe5\xae\x8b\xe4\xbd\x93,1,134 \xe4\xbc\x9a\xe8\xae\xae\xe5\xbc\x80\xe5\xa7\x8b");
  EXPECT_TRUE(WaitForFileText(mac, "OnChatMsg(5002,0,\xe4\xbc\x9a\xe8\xae\xae\xe5\xbc\x80\xe5\xa7\x8b,1)", 20000))
      << ReadFile(mac);
  EXPECT_TRUE(WaitForFileText(
      win, "OnChatMsg 5002 0 font 1 face \xe5\xae\x8b\xe4\xbd\x93 italic 1 charset 134 text \xe4\xbc\x9a", 20000))
      << ReadFile(win);
  EXPECT_TRUE(WaitForFileText(mac, "chat font \xe5\xae\x8b\xe4\xbd\x93 italic 1 charset 134", 20000)) << ReadFile(mac);
  Say(*core, "chat 0 font=\xe9\xbb\x91\xe4\xbd\x93,1,134 \xe4\xbd\xa0\xe5\xa5\xbd");
  EXPECT_TRUE(WaitForFileText(
      win, "OnChatMsg 5001 0 font 1 face \xe9\xbb\x91\xe4\xbd\x93 italic 1 charset 134 text \xe4\xbd\xa0\xe5\xa5\xbd",
      20000))
      << ReadFile(win);

  Say(*windows, "caption 30 \xe6\xac\xa2\xe8\xbf\x8e");
  EXPECT_TRUE(WaitForFileText(mac, "OnMeetingCharNotify(", 20000)) << ReadFile(mac);
  EXPECT_TRUE(WaitForFileText(mac, "\xe6\xac\xa2\xe8\xbf\x8e", 20000)) << ReadFile(mac);

  Say(*windows, "rollcall start 60 5001");
  EXPECT_TRUE(WaitForFileText(mac, "OnStartQuickRollCall(5002,", 20000)) << ReadFile(mac);

  // The room tells both the state either sets; the macOS core reads no 6619, so only
  // the Windows room shows it.
  Say(*core, "watermark 1 5");
  EXPECT_TRUE(WaitForFileText(win, "OnWaterMarkState 1 5", 20000)) << ReadFile(win);
  Say(*windows, "watermark set 0 9");
  EXPECT_TRUE(WaitForFileText(win, "OnWaterMarkState 0 9", 20000)) << ReadFile(win);

  // The chair password goes to the server and into no file the program wrote.
  Say(*windows, "chair 3 s3cret-chair-pw");
  bool sent = false;
  for (int wait = 0; wait < 100 && !sent; ++wait) {
    for (const auto& command : room.Commands())
      sent |= command.commandId == 6511 && command.text.find("s3cret-chair-pw") != std::string::npos;
    if (!sent) ::usleep(50000);
  }
  EXPECT_TRUE(sent);
  Leave();
  // The program's log holds the request, masked.
  bool masked = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    const std::string raw = ReadFile(entry.path());
    // Log files are scrambled: read both forms.
    for (const std::string& text : {raw, Corvalink::DecodeScrambledLog(raw)}) {
      EXPECT_EQ(text.find("s3cret-chair-pw"), std::string::npos) << entry.path();
      masked |= text.find(R"(<ChairPwd val="***************" />)") != std::string::npos;
    }
  }
  EXPECT_TRUE(masked);
}

TEST_F(RoomControlInterop, AKnockAtTheLockedRoomIsAnsweredByTheWindowsRoom) {
  Say(*windows, "knock lock");
  ASSERT_TRUE(WaitForFileText(win, "OnRoomInfoState 5002 0x1 Lock 1", 20000)) << ReadFile(win);
  JoinMac();
  ASSERT_TRUE(WaitForFileText(win, "OnKnockUserNotify 5001 mac mac 1", 20000)) << ReadFile(win);
  EXPECT_EQ(ReadFile(win).find("OnUserEnter 5001"), std::string::npos) << ReadFile(win);
  Say(*windows, "knock allow 5001");
  EXPECT_TRUE(WaitForFileText(win, "OnUserEnter 5001", 20000)) << ReadFile(win);
  EXPECT_TRUE(WaitForFileText(mac, "OnUserEnter(5002)", 20000)) << ReadFile(mac);
  Leave();
}

}  // namespace
}  // namespace controlinterop
}  // namespace sessiontest
