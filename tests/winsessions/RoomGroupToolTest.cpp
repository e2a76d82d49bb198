// kqcore room's group-room, vote and mixing commands beside the macOS core's meeting
// window (corecli join --meeting) in one room of the fake server in room mode: what the
// Windows room sends, the macOS window shows, and the group rooms the macOS side makes
// reach the Windows room's observer lines.
#include <gtest/gtest.h>

#include <string>

#include "tests/winsessions/RoomToolPair.h"

namespace sessiontest {
namespace {

using testsupport::ReadFile;
using testsupport::WaitForFileText;

class RoomGroupTool : public ::testing::Test, protected RoomToolPair {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartWindows(true));
    ASSERT_NO_FATAL_FAILURE(JoinMac());
    ASSERT_TRUE(WaitForFileText(win, "OnUserEnter 5001", 20000)) << ReadFile(win);
  }
  void TearDown() override { Leave(); }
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
  EXPECT_TRUE(room.WaitForCommand([](const testsupport::FakeConfCommand& command) { return command.commandId == 6520; }, 20000));
  EXPECT_EQ(ReadFile(win).find("not sent"), std::string::npos) << ReadFile(win);
}

}  // namespace
}  // namespace sessiontest
