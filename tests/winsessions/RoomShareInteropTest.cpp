// The Windows room's desktop share, remote control and file offers (kqcore room) beside
// the macOS core's meeting window (corecli join --meeting) in one room of the fake
// server in room mode: a control request and a file offer reach the macOS side, a
// receive state goes out as 6706, the share's sound is published as media id 253, and
// the recorder and live push without a media processor answer their defaults; a room
// terminal's share whose view stops is published as ended.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "tests/winsessions/RoomToolPair.h"

namespace sessiontest {
namespace shareinterop {
namespace {

using testsupport::ReadFile;
using testsupport::WaitForFileText;

constexpr char kFileGuid[] = "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}";

class RoomShareInterop : public ::testing::Test, protected RoomToolPair {
 protected:
  // A screen-share server the host is pointed at; nothing listens there, the share state
  // is published all the same.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartWindows(
        false, R"(<VNCServer><AppID val="23"/><CheckCode val="31337"/><Guid val="{a0000004-0000-0000-0000-000000000000}"/>)"
               R"(<Addr val="TCP:127.0.0.1:9;"/></VNCServer>)"));
  }
  bool ServerGot(int32_t id, const std::string& text) {
    return room.WaitForCommand(
        [&](const testsupport::FakeConfCommand& command) {
          return command.commandId == id && command.text.find(text) != std::string::npos;
        },
        20000);
  }
};

TEST_F(RoomShareInterop, ControlAndFileOffersReachTheOtherSide) {
  ASSERT_NO_FATAL_FAILURE(JoinMac());
  ASSERT_TRUE(WaitForFileText(win, "OnUserEnter 5001", 20000)) << ReadFile(win);

  Say(*windows, "control 5001 1");
  EXPECT_TRUE(WaitForFileText(mac, "OnVNCControlState(5002,5001,1)", 20000)) << ReadFile(mac);

  // No receivers: the offer names none, and the room hands it to everyone else.
  Say(*windows, std::string("file send ") + kFileGuid + " minutes.txt 1234");
  EXPECT_TRUE(WaitForFileText(win, "file offered to 0 users", 20000)) << ReadFile(win);
  EXPECT_TRUE(ServerGot(6516, "<DstUser />")) << "an empty receiver list";
  EXPECT_TRUE(WaitForFileText(mac, std::string("OnSendFile(5002,") + kFileGuid + ",minutes.txt,1234,", 20000)) << ReadFile(mac);

  Say(*windows, std::string("file state 5002 5001 ") + kFileGuid + " 2");
  EXPECT_TRUE(ServerGot(6700, "6706"));

  // The desktop shared with its sound: the local state says VNC 2 with media id 253.
  Say(*windows, "appshare host sound");
  EXPECT_TRUE(WaitForFileText(win, "appshare hosting sound 1", 20000)) << ReadFile(win);
  EXPECT_TRUE(ServerGot(6509, R"(<VNCAudioID val="253")"));
  Say(*windows, "appshare stop");
  EXPECT_TRUE(WaitForFileText(win, "appshare stopped", 20000)) << ReadFile(win);

  // Without --media the meeting has an AV share component but no media processor.
  Say(*windows, "record state");
  EXPECT_TRUE(WaitForFileText(win, "record state 0", 20000)) << ReadFile(win);
  Say(*windows, "live stop");
  EXPECT_TRUE(WaitForFileText(win, "live state 0", 20000)) << ReadFile(win);
  Leave();
}

// Viewing the share of a room terminal (terminal type 16) and stopping: the terminal's
// share state is published as ended (VNCState 0) on its behalf; a member's is not.
TEST_F(RoomShareInterop, StoppingTheViewOfATerminalsSharePublishesItsStateAsEnded) {
  ASSERT_NO_FATAL_FAILURE(JoinMac());
  ASSERT_TRUE(WaitForFileText(win, "OnUserEnter 5001", 20000)) << ReadFile(win);
  uint16_t session = 0;
  for (const auto& command : room.Commands())
    if (command.commandId == 6501 && command.text.find("winnie") != std::string::npos) session = command.sessionId;
  if (session == 0)
    for (const auto& command : room.Commands())
      if (command.commandId == 6501) session = command.sessionId;
  ASSERT_NE(session, 0);
  std::string terminal = RoomUserXml(5003, "hall");
  terminal.replace(terminal.find(R"(<TerminalType val="3" />)"), 24, R"(<TerminalType val="16" />)");
  room.Send(session, R"(<cmd id="6602">)" + terminal + "</cmd>", testsupport::ConfPacking::kStored);
  usleep(500 * 1000);
  for (const char* user : {"5001", "5003"}) {
    Say(*windows, std::string("appshare view ") + user);
    EXPECT_TRUE(WaitForFileText(win, std::string("appshare viewing ") + user, 20000)) << ReadFile(win);
    Say(*windows, "appshare stop");
  }
  EXPECT_TRUE(ServerGot(6509, R"(<UserID val="5003" /><VNCState val="0")"));
  for (const auto& command : room.Commands())
    EXPECT_FALSE(command.commandId == 6509 && command.text.find(R"(<UserID val="5001" />)") != std::string::npos)
        << command.text;
  Leave();
}

}  // namespace
}  // namespace shareinterop
}  // namespace sessiontest
