// The Windows room's chat, caption, quick roll call and watermark (kqcore room) beside
// the macOS core's meeting window (corecli join --meeting) in one room of the fake
// server in room mode: what one side sends, the other's observers or window show.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/log/LogScramble.h"
#include "tests/winsessions/RoomToolPair.h"

namespace sessiontest {
namespace controlinterop {
namespace {

using testsupport::ReadFile;
using testsupport::WaitForFileText;

// One room with the Windows room (an administrator of it) in it; the macOS user, a plain
// attendee, joins when the test says.
class RoomControlInterop : public ::testing::Test, protected RoomToolPair {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartWindows(false)); }
};

TEST_F(RoomControlInterop, ChatCaptionRollCallAndWaterMarkReachTheOtherSide) {
  ASSERT_NO_FATAL_FAILURE(JoinMac());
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
  EXPECT_TRUE(room.WaitForCommand(
      [](const testsupport::FakeConfCommand& command) {
        return command.commandId == 6511 && command.text.find("s3cret-chair-pw") != std::string::npos;
      },
      20000));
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
  ASSERT_NO_FATAL_FAILURE(JoinMac());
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
