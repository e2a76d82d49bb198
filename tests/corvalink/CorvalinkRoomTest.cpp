// Corvalink holds a meeting: the program with its scripted UI and the macOS core's
// meeting window (corecli join --meeting) in one room of the fake server in room mode,
// each through a front server of its own. Chat goes both ways (CJK text), the room is
// locked and unlocked, the chair mutes the other, and each leaves; every change is seen
// on both sides.
#include <gtest/gtest.h>

#include <filesystem>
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

namespace corvalinktest {
namespace {

namespace fs = std::filesystem;
using sessiontest::Say;
using testsupport::ChildProcess;
using testsupport::ReadFile;
using testsupport::WaitForFileText;

constexpr uint32_t kMacUser = 5001;
constexpr uint32_t kCorvalinkUser = 5002;
constexpr int kWaitMs = 20000;

class CorvalinkRoom : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sessiontest::StartScriptedRoom(room));
    // The macOS user holds the room right (the chair); both may lock the room.
    room.SetRoomUser(kMacUser, sessiontest::RoomUserXml(kMacUser, "mac"));
    room.SetRoomUser(kCorvalinkUser, sessiontest::RoomUserXml(kCorvalinkUser, "corva"));
    ASSERT_TRUE(macFront.Start(20, SESSION_SECURITY_NONE));
    ASSERT_TRUE(winFront.Start(20, SESSION_SECURITY_NONE));
    sessiontest::ScriptFront(macFront, kMacUser, room.AddrLink());
    sessiontest::ScriptFront(winFront, kCorvalinkUser, room.AddrLink());
    const fs::path built = fs::path(CORVALINK_PATH).parent_path();
    fs::create_directories(dir / "bin");
    for (const char* file : {"Corvalink", "libGantrel32.so"}) fs::copy_file(built / file, fs::path(dir / "bin") / file);
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    appconfigtest::WriteProductConfig(dir / "bin/config.data",
                                      "<ProductID>KQT200</ProductID><Version>5.1.0.7</Version>"
                                      "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID>");
  }

  std::unique_ptr<ChildProcess> StartCorvalink(const std::string& script) {
    testsupport::WriteFile(dir / "script", script);
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{"env", "CORVALINK_HOME=" + (dir / "home"), "XDG_RUNTIME_DIR=" + (dir / "run"),
                                 "CORVALINK_UI_SCRIPT=" + (dir / "script"), "CORVALINK_UI_RECORD=" + record,
                                 "PULSE_SERVER=unix:" + (dir / "no-pulse"), dir / "bin/Corvalink"},
        dir / "corvalink.out");
  }
  std::unique_ptr<ChildProcess> JoinMac() {
    fs::create_directories(dir / "mac");
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", "CORVALINK_HOME=" + (dir / "mac"), CORECLI_PATH, "join", "--link",
                                 macFront.AddrLink(), "--room", "801", "--user", "mac", "--meeting"},
        testsupport::ChildOptions{mac, false, true});
  }
  void Go(const std::string& name) { testsupport::WriteFile(dir / name, ""); }
  std::string Both() { return "corvalink:\n" + ReadFile(record) + "\nmac:\n" + ReadFile(mac); }

  testsupport::TempDir dir;
  testsupport::FakeConfServer room{sessiontest::Framework()};
  testsupport::FakeConfServer macFront{sessiontest::Framework()}, winFront{sessiontest::Framework()};
  const std::string record = dir / "record";
  const std::string mac = dir / "mac.out";
};

TEST_F(CorvalinkRoom, HoldsAMeetingWithTheMacWindow) {
  const std::string go = "wait-file " + (dir / "go-");
  auto corvalink = StartCorvalink("server " + winFront.AddrLink() + "\njoin 801\nstate 1\n" + go +
                                  "chat\nchat 5001 你好，会议室 ✓\n" + go + "lock\nlock 1\n" + go +
                                  "unlock\nlock 0\n" + go + "mute\nmute 5001 1\ndata 5001 2\n" + go +
                                  "muteall\nmute-all\n" + go + "leave\nleave\nwait 300\nquit\n");
  ASSERT_TRUE(WaitForFileText(record, "inside.room started", kWaitMs)) << ReadFile(dir / "corvalink.out") << Both();
  EXPECT_TRUE(WaitForFileText(record, "inside.OnMeetingStarted 1", kWaitMs)) << Both();

  auto core = JoinMac();
  ASSERT_TRUE(WaitForFileText(mac, "in the meeting as user 5001", kWaitMs)) << Both();
  EXPECT_TRUE(WaitForFileText(record, "inside.OnUserEnter 5001", kWaitMs)) << Both();
  EXPECT_TRUE(WaitForFileText(mac, "OnUserEnter(5002)", kWaitMs)) << Both();

  // Chat both ways, in Chinese.
  Go("go-chat");
  EXPECT_TRUE(WaitForFileText(record, "front.chat sent", kWaitMs)) << Both();
  EXPECT_TRUE(WaitForFileText(mac, "你好，会议室 ✓", kWaitMs)) << Both();
  Say(*core, "chat 5002 收到，谢谢");
  EXPECT_TRUE(WaitForFileText(record, "inside.OnChatMsg 5001 5002 text 收到，谢谢", kWaitMs)) << Both();

  // Corvalink locks the room, then unlocks it; the macOS window sees both.
  Go("go-lock");
  EXPECT_TRUE(WaitForFileText(mac, "OnSetRoomLock(1)", kWaitMs)) << Both();
  EXPECT_TRUE(WaitForFileText(record, "inside.OnRoomInfoState 5002 0x1 Lock 1", kWaitMs)) << Both();
  Go("go-unlock");
  EXPECT_TRUE(WaitForFileText(mac, "OnSetRoomLock(0)", kWaitMs)) << Both();
  EXPECT_TRUE(WaitForFileText(record, "inside.OnRoomInfoState 5002 0x1 Lock 0", kWaitMs)) << Both();

  // The chair mutes Corvalink's user: both sides hear of it.
  Say(*core, "mute 5002 1");
  EXPECT_TRUE(WaitForFileText(record, "5002 data 0 outmute 1", kWaitMs)) << Both();
  EXPECT_TRUE(WaitForFileText(mac, "OnUserAudioOutMute(5002,1)", kWaitMs)) << Both();
  // Corvalink's user holds the room right too: it mutes the other, and gives it the data
  // right.
  Go("go-mute");
  EXPECT_TRUE(WaitForFileText(mac, "OnUserAudioOutMute(5001,1)", kWaitMs)) << Both();
  EXPECT_TRUE(WaitForFileText(record, "5001 data 0 outmute 1", kWaitMs)) << Both();
  EXPECT_TRUE(WaitForFileText(mac, "OnUserDataState(5001,2)", kWaitMs)) << Both();
  EXPECT_TRUE(WaitForFileText(record, "5001 data 2 outmute 1", kWaitMs)) << Both();
  Go("go-muteall");
  EXPECT_TRUE(WaitForFileText(mac, "OnSilentNotify()", kWaitMs)) << Both();
  EXPECT_TRUE(WaitForFileText(record, "inside.OnSilentNotify 5002", kWaitMs)) << Both();

  // Corvalink leaves the room and ends; the macOS window sees it go.
  Go("go-leave");
  EXPECT_TRUE(WaitForFileText(mac, "OnUserLeave(5002)", kWaitMs)) << Both();
  EXPECT_EQ(corvalink->Wait(kWaitMs), 0) << ReadFile(dir / "corvalink.out") << Both();
  const std::string calls = ReadFile(record);
  for (const char* call : {"inside.leave", "inside.Uninit", "front.leave", "front.state 2"})
    EXPECT_NE(calls.find(call), std::string::npos) << call << "\n" << calls;
  EXPECT_TRUE(room.WaitForCommand(
      [](const testsupport::FakeConfCommand& command) { return command.commandId == 6505; }, kWaitMs));
  Say(*core, "leave");
  EXPECT_EQ(core->Wait(kWaitMs), 0) << Both();
}

// Corvalink's video and audio actions beside the macOS window: Corvalink asks for the
// other's parameters and gets its answers, with the other's cameras and sound devices.
TEST_F(CorvalinkRoom, AsksTheMacWindowForItsVideoAndAudioParameters) {
  const std::string go = "wait-file " + (dir / "go-");
  auto corvalink = StartCorvalink("server " + winFront.AddrLink() + "\njoin 801\nstate 1\n" + go +
                                  "query\nvquery 5001\naquery 5001\n" + go + "leave\nleave\nwait 300\nquit\n");
  ASSERT_TRUE(WaitForFileText(record, "inside.room started", kWaitMs)) << ReadFile(dir / "corvalink.out") << Both();
  auto core = JoinMac();
  ASSERT_TRUE(WaitForFileText(mac, "in the meeting as user 5001", kWaitMs)) << Both();
  EXPECT_TRUE(WaitForFileText(record, "inside.OnUserEnter 5001", kWaitMs)) << Both();

  Go("go-query");
  EXPECT_TRUE(WaitForFileText(record, "front.vquery sent", kWaitMs)) << Both();
  EXPECT_TRUE(WaitForFileText(record, "inside.OnRecvVideoParam 5001 cameras", kWaitMs)) << Both();
  EXPECT_TRUE(WaitForFileText(record, "inside.OnRecvAudioParam 5001 capture", kWaitMs)) << Both();
  EXPECT_TRUE(WaitForFileText(record, "inside.OnRecvVideoParam 5001 cameras Camera 0,Camera 1", kWaitMs)) << Both();

  Go("go-leave");
  EXPECT_EQ(corvalink->Wait(kWaitMs), 0) << ReadFile(dir / "corvalink.out") << Both();
  Say(*core, "leave");
  EXPECT_EQ(core->Wait(kWaitMs), 0) << Both();
}

// The macOS window asks Corvalink, started as a user starts it, for its video and audio
// parameters: the meeting that entered its room answers (6737 with 6720, 6718 with 6719).
TEST_F(CorvalinkRoom, AnswersTheMacWindowsParameterQueries) {
  const std::string go = "wait-file " + (dir / "go-");
  auto corvalink = StartCorvalink("server " + winFront.AddrLink() + "\njoin 801\nstate 1\n" + go +
                                  "leave\nleave\nwait 300\nquit\n");
  ASSERT_TRUE(WaitForFileText(record, "inside.room started", kWaitMs)) << ReadFile(dir / "corvalink.out") << Both();
  auto core = JoinMac();
  ASSERT_TRUE(WaitForFileText(mac, "in the meeting as user 5001", kWaitMs)) << Both();
  EXPECT_TRUE(WaitForFileText(record, "inside.OnUserEnter 5001", kWaitMs)) << Both();

  Say(*core, "vparams 5002");
  EXPECT_TRUE(WaitForFileText(mac, "OnVideoParamRep", kWaitMs)) << Both();
  Say(*core, "aparams 5002");
  EXPECT_TRUE(WaitForFileText(mac, "OnAudioParamRep", kWaitMs)) << Both();

  Go("go-leave");
  EXPECT_EQ(corvalink->Wait(kWaitMs), 0) << ReadFile(dir / "corvalink.out") << Both();
  Say(*core, "leave");
  EXPECT_EQ(core->Wait(kWaitMs), 0) << Both();
}

// The macOS user leaves first: Corvalink's room sees it go, then Corvalink leaves too.
TEST_F(CorvalinkRoom, SeesTheOtherLeave) {
  auto corvalink = StartCorvalink("server " + winFront.AddrLink() + "\njoin 801\nstate 1\nwait-file " +
                                  (dir / "go") + "\nleave\nwait 300\nquit\n");
  ASSERT_TRUE(WaitForFileText(record, "inside.room started", kWaitMs)) << Both();
  auto core = JoinMac();
  ASSERT_TRUE(WaitForFileText(record, "inside.OnUserEnter 5001", kWaitMs)) << Both();
  Say(*core, "leave");
  EXPECT_EQ(core->Wait(kWaitMs), 0) << Both();
  EXPECT_TRUE(WaitForFileText(record, "inside.OnUserLeave 5001", kWaitMs)) << Both();
  Go("go");
  EXPECT_EQ(corvalink->Wait(kWaitMs), 0) << ReadFile(dir / "corvalink.out") << Both();
}

}  // namespace
}  // namespace corvalinktest
