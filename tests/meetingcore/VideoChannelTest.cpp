// A participant's video channel table: lookups of absent media ids, overwrites, deep
// copies, and the close requests ClearStateDone puts on the wire.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "clientcommon/meetingcore/ConfRecords.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/SessionTypes.h"
#include "platform/main_loop.h"
#include "tests/meetingcore/CoreFramework.h"
#include "tests/support/ConfDataContainerStandIn.h"
#include "tests/support/FakeConfServer.h"

namespace {

// Sets the three fields most cases look at. The others stay as VideoChannel's own construction
// leaves them, so a case that needs more assigns them afterwards.
VideoChannel Channel(uint8_t id, uint8_t state, const char* name = "") {
  VideoChannel channel;
  channel.bID = id;
  channel.bState = state;
  channel.strName = name;
  return channel;
}

TEST(VideoChannels, AbsentMediaIdAnswersFalseAndState255) {
  CVideoChannelManager table;
  table.AddChannel(Channel(1, 0));
  // Filled with recognisable values so that a failed GetChannel that still wrote to its output
  // would show.
  VideoChannel out = Channel(9, 9, "untouched");
  // 255 means "no such channel"; the next line shows that a stored state of 0 is a different
  // answer.
  EXPECT_EQ(table.GetChannelState(2), 255);
  EXPECT_EQ(table.GetChannelState(1), 0);
  EXPECT_FALSE(table.GetChannel(2, &out));
  EXPECT_EQ(out.strName, "untouched");
  EXPECT_FALSE(table.SetChannelState(2, 2));
  EXPECT_FALSE(table.SetChannelDevIndex(2, 3));
  EXPECT_FALSE(table.ModifyChannel(2, Channel(2, 2)));
  EXPECT_FALSE(table.RmvChannel(2));
  EXPECT_FALSE(table.IsRecvVideo(2));
  // The failed setters must not create an entry for id 2 as a side effect, so the count is still
  // that of the one added channel.
  EXPECT_EQ(table.GetChannelCount(), 1u);
}

TEST(VideoChannels, AddingTheSameMediaIdTwiceKeepsOneChannelWithTheSecondFields) {
  CVideoChannelManager table;
  table.AddChannel(Channel(3, 0, "first"));
  VideoChannel second = Channel(3, 2, "second");
  second.bRecvVideo = 1;
  second.nCapDevIndex = 4;
  table.AddChannel(second);
  ASSERT_EQ(table.GetChannelCount(), 1u);
  VideoChannel out;
  ASSERT_TRUE(table.GetChannel(3, &out));
  EXPECT_EQ(out.strName, "second");
  EXPECT_EQ(out.bState, 2);
  EXPECT_EQ(out.nCapDevIndex, 4);
  EXPECT_TRUE(table.IsRecvVideo(3));
  EXPECT_TRUE(table.IsRecvVideo());
  // State 2 counts as done and not as doing; state 1, used in the ModifyChannel case below, is the
  // doing one.
  EXPECT_TRUE(table.HasStateDone());
  EXPECT_FALSE(table.HasStateDoing());
}

TEST(VideoChannels, ModifyChannelKeepsTheKeyAndTakesTheNewMediaId) {
  CVideoChannelManager table;
  table.AddChannel(Channel(5, 0, "old"));
  // The entry stays filed under 5 while its record now says bID 7. Lookups go by the key, so
  // asking for 7 finds nothing and answers 255.
  ASSERT_TRUE(table.ModifyChannel(5, Channel(7, 1, "new")));
  ASSERT_EQ(table.GetChannelMap().size(), 1u);
  EXPECT_EQ(table.GetChannelMap().begin()->first, 5u);
  EXPECT_EQ(table.GetChannelMap().at(5).bID, 7);
  EXPECT_EQ(table.GetChannelState(7), 255);
  EXPECT_TRUE(table.HasStateDoing());
}

TEST(VideoChannels, CopiedParticipantCarriesAnIndependentTable) {
  RoomUserInfo stored;
  stored.vclMgr.m_nCurVirtualDev = 3;
  stored.vclMgr.AddChannel(Channel(1, 2, "cam"));
  RoomUserInfo copy = stored;
  EXPECT_EQ(copy.vclMgr.m_nCurVirtualDev, 3);
  // The two copies are changed in different ways, one by a new state and an added channel, the
  // other by Clear. If either shared storage with the source, the checks on stored below would
  // fail.
  copy.vclMgr.SetChannelState(1, 0);
  copy.vclMgr.AddChannel(Channel(2, 0));
  RoomUserInfo assigned;
  assigned = stored;
  assigned.vclMgr.Clear();
  EXPECT_EQ(stored.vclMgr.GetChannelCount(), 1u);
  EXPECT_EQ(stored.vclMgr.GetChannelState(1), 2);
  EXPECT_EQ(copy.vclMgr.GetChannelCount(), 2u);
}

// A move hands the channel nodes over instead of copying them, so records sorted or
// stored in a growing sequence do not copy every channel table.
TEST(VideoChannels, MoveHandsTheChannelsOverWithoutCopying) {
  // A growing std::vector moves its elements only if their move constructor is noexcept; a
  // copyable type without that is copied instead.
  EXPECT_TRUE(std::is_nothrow_move_constructible_v<CVideoChannelManager>);
  EXPECT_TRUE(std::is_nothrow_move_assignable_v<CVideoChannelManager>);
  EXPECT_TRUE(std::is_nothrow_move_constructible_v<RoomUserInfo>);
  RoomUserInfo user;
  user.vclMgr.m_nCurVirtualDev = 4;
  user.vclMgr.AddChannel(Channel(1, 2, "cam"));
  // The record's address is the evidence: a handed-over node keeps it, while a copy would live at
  // a new one.
  const VideoChannel* stored = &user.vclMgr.GetChannelMap().at(1);
  RoomUserInfo moved = std::move(user);
  EXPECT_EQ(&moved.vclMgr.GetChannelMap().at(1), stored);
  EXPECT_EQ(moved.vclMgr.m_nCurVirtualDev, 4);
  RoomUserInfo assigned;
  assigned = std::move(moved);
  EXPECT_EQ(&assigned.vclMgr.GetChannelMap().at(1), stored);
  EXPECT_EQ(assigned.vclMgr.GetChannelMap().at(1).strName, "cam");
  // The moved-from table stays usable.
  moved.vclMgr.AddChannel(Channel(2, 0));
  EXPECT_EQ(moved.vclMgr.GetChannelState(2), 0);
}

// The writer of a stand-in container, aimed at a session to the fake conference server.
class VideoChannelWire : public ::testing::Test {
 protected:
  static constexpr uint16_t kApp = 20;
  static constexpr uint32_t kWaitMs = 10000;

  struct Created final : IConfEventCallback {
    bool created = false;
    void OnSessionCreated(uint16_t) override { created = true; }
  };

  void SetUp() override {
    container.Start(coretest::ClientManager());
    ASSERT_TRUE(server.Start(kApp, SESSION_SECURITY_NONE));
    SessionEventProcessor* processor = container.GetSessionEventProcessorMap()->GetSessionEventProcessor(0);
    // Set before CreateSession, so the created event cannot arrive while nobody listens.
    processor->SetCallback(&created);
    WBASE_NOTIFY notify;
    container.GetSessionMsgHandler()->GetSessionNotify(&notify);
    sessionId =
        coretest::ClientManager()->CreateSession(server.AddrLink().c_str(), SESSION_TYPE_RELIABLE, kApp, &notify);
    // A zero id means the session was not made; the short circuit then skips the ten-second wait.
    const bool up = sessionId != 0 && platform::ProcessMainLoop().PumpUntil([&] { return created.created; }, kWaitMs);
    // Detached before the assertion, because a failed ASSERT_TRUE returns at once. The member
    // created is destroyed before container, so a pointer left in the processor would outlive its
    // target.
    processor->SetCallback(nullptr);
    ASSERT_TRUE(up);
    container.GetConfMsgProcessor()->SetSessionID(sessionId);
  }
  // GoogleTest runs this even after a fatal failure in SetUp, hence the check for a zero id. The
  // short pump gives the close time to be handled while the members still exist.
  void TearDown() override {
    if (sessionId) coretest::ClientManager()->CloseSession(sessionId);
    platform::ProcessMainLoop().PumpFor(20);
  }

  testsupport::ConfDataContainerStandIn container;
  testsupport::FakeConfServer server{coretest::Framework()};
  Created created;
  uint16_t sessionId = 0;
};

TEST_F(VideoChannelWire, ClearStateDoneClosesOpenChannelsInMediaIdOrderAndLeavesTheTable) {
  CVideoChannelManager table;
  table.AddChannel(Channel(9, 2));
  table.AddChannel(Channel(4, 1));
  table.AddChannel(Channel(2, 2));
  // Channels 9 and 2 are in state 2 and get a request each, in the order 2, 9 although 9 was added
  // first. Channel 4 is in state 1 and is skipped. The argument 7 becomes the UserID.
  table.ClearStateDone(7);
  // A marker written after it shows that nothing else was sent in between.
  container.GetConfMsgProcessor()->WriteMeetingCharClose();
  ASSERT_TRUE(server.WaitForCommands(3, kWaitMs));
  const auto commands = server.Commands();
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0].text, R"(<cmd id="6509"><UserID val="7" /><Video><ID val="2" /><State val="0" /></Video></cmd>)");
  EXPECT_EQ(commands[1].text, R"(<cmd id="6509"><UserID val="7" /><Video><ID val="9" /><State val="0" /></Video></cmd>)");
  EXPECT_EQ(commands[2].text, "<cmd id=\"6550\" />");
  // The requests carry state 0, but the local table keeps 2, 1 and 2: sending a close does not
  // itself mark the channel closed.
  EXPECT_EQ(table.GetChannelState(2), 2);
  EXPECT_EQ(table.GetChannelState(4), 1);
  EXPECT_EQ(table.GetChannelState(9), 2);
}

}  // namespace
