#include "Sonvix/congestionController/JWTransportFeedbackAdapter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/clock.h"
#include "tests/congestionController/CcLogRecorder.h"

namespace {

using bitrate_controller::JWTimeClock;
using bitrate_controller::JWTransportFeedbackAdapter;
using bitrate_controller::PacedPacketInfo;
using bitrate_controller::PacketFeedbackEntry;
using bitrate_controller::TransportFeedback;

constexpr int64_t kNowMs = 100000;

// A feedback whose base time is baseUs, with the packets received at baseUs + offset.
TransportFeedback Feedback(uint16_t base, int64_t baseUs, const std::vector<std::pair<uint16_t, int64_t>>& received) {
  TransportFeedback feedback;
  feedback.SetBase(base, baseUs);
  for (const auto& [sequence, offsetUs] : received) EXPECT_TRUE(feedback.AddReceivedPacket(sequence, baseUs + offsetUs));
  return feedback;
}

class FeedbackAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::FreezeClockForTest();
    platform::SetMonotonicMsForTest(kNowMs);
  }
  void TearDown() override { platform::ResetClockForTest(); }

  void Send(uint16_t sequence, size_t size) { m_adapter.AddPacket(0, sequence, size, PacedPacketInfo()); }
  std::vector<PacketFeedbackEntry> Receive(const TransportFeedback& feedback) {
    m_adapter.OnTransportFeedback(feedback);
    return m_adapter.GetTransportFeedbackVector();
  }

  JWTimeClock m_clock;
  JWTransportFeedbackAdapter m_adapter{&m_clock};
};

TEST_F(FeedbackAdapterTest, BuildsARecordForEveryReportedSequenceInTheSendersTimeBase) {
  for (uint16_t s = 0; s < 5; ++s) {
    Send(s, 100 + s);
    platform::AdvanceClockForTest(1000);
  }
  m_adapter.AddPacket(0, 5, 200, PacedPacketInfo{7, 5, 3000});
  EXPECT_EQ(m_adapter.GetOutstandingBytes(), 710u);

  const auto records = Receive(Feedback(0, 640000, {{1, 2000}, {3, 5000}, {5, 5250}}));
  struct Want {
    uint16_t sequence;
    int64_t send, arrival;
    uint64_t size;
    int cluster;
  } want[] = {
      {0, kNowMs, -1, 100, -1},                 // missing: looked up, kept
      {1, kNowMs + 1, kNowMs + 5 + 2, 101, -1},  // the clock moved 5 ms before the feedback
      {2, kNowMs + 2, -1, 102, -1},
      {3, kNowMs + 3, kNowMs + 5 + 5, 103, -1},
      {4, kNowMs + 4, -1, 104, -1},
      {5, kNowMs + 5, kNowMs + 5 + 5, 200, 7},  // 5.25 ms truncates to 5
  };
  ASSERT_EQ(records.size(), std::size(want));
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].sequenceNumber, want[i].sequence);
    EXPECT_EQ(records[i].sendTimeMs, want[i].send) << want[i].sequence;
    EXPECT_EQ(records[i].creationTimeMs, want[i].send) << want[i].sequence;
    EXPECT_EQ(records[i].arrivalTimeMs, want[i].arrival) << want[i].sequence;
    EXPECT_EQ(records[i].payloadSize, want[i].size) << want[i].sequence;
    EXPECT_EQ(records[i].probeClusterId, want[i].cluster) << want[i].sequence;
  }
  EXPECT_EQ(records[5].probeClusterMinProbes, 5);
  EXPECT_EQ(records[5].probeClusterMinBytes, 3000);
  EXPECT_EQ(m_adapter.GetOutstandingBytes(), 0u);

  // Received packets leave the history; missing ones stay until reported received.
  const auto again = Receive(Feedback(2, 704000, {{2, 0}, {3, 250}}));
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].sendTimeMs, kNowMs + 2);
  EXPECT_EQ(again[0].arrivalTimeMs, kNowMs + 5 + 64);
  EXPECT_EQ(again[1].sendTimeMs, -1);
  EXPECT_EQ(again[1].payloadSize, 0u);
}

TEST_F(FeedbackAdapterTest, CountsAndLogsLookupsThatFindNothing) {
  CcLogRecorder log;
  Send(10, 100);
  Send(11, 100);
  const auto records = Receive(Feedback(8, 0, {{10, 0}}));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].sendTimeMs, -1);
  EXPECT_EQ(records[2].sendTimeMs, kNowMs);
  EXPECT_EQ(m_adapter.GetOutstandingBytes(), 100u);
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"Failed to lookup send time for 2 packet . Send time history too small?"});

  EXPECT_TRUE(Receive(Feedback(12, 64000, {})).empty());
  EXPECT_EQ(log.lines().back(), "Empty transport feedback packet received.");
}

TEST_F(FeedbackAdapterTest, ForgetsAPacketNeverAcknowledgedAfterAMinute) {
  Send(1, 100);
  platform::AdvanceClockForTest(60000 * 1000);
  Send(2, 50);
  EXPECT_EQ(m_adapter.GetOutstandingBytes(), 150u);  // exactly a minute old: kept
  platform::AdvanceClockForTest(1000);
  Send(3, 10);
  EXPECT_EQ(m_adapter.GetOutstandingBytes(), 60u);
  const auto records = Receive(Feedback(1, 0, {{1, 0}}));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].sendTimeMs, -1);
}

TEST_F(FeedbackAdapterTest, ARetransmissionCountsItsBytesOnceAndMovesTheSendTime) {
  Send(5, 300);
  platform::AdvanceClockForTest(20000);
  Send(5, 300);
  EXPECT_EQ(m_adapter.GetOutstandingBytes(), 300u);
  const auto records = Receive(Feedback(5, 0, {{5, 0}}));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].sendTimeMs, kNowMs + 20);
  EXPECT_EQ(records[0].creationTimeMs, kNowMs);
  EXPECT_EQ(m_adapter.GetOutstandingBytes(), 0u);
}

TEST_F(FeedbackAdapterTest, ClearingTheHistoryKeepsTheBytesInFlight) {
  Send(1, 100);
  Send(2, 100);
  m_adapter.ClearSendHistory();
  EXPECT_EQ(m_adapter.GetOutstandingBytes(), 200u);
  const auto records = Receive(Feedback(1, 0, {{2, 0}}));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].sendTimeMs, -1);
}

TEST_F(FeedbackAdapterTest, BaseTimeTakesTheShorterWayRoundTheWrap) {
  constexpr int64_t kWrap = TransportFeedback::kTimeWrapUs;
  struct Case {
    int64_t firstUs, secondUs, shiftMs;
  } cases[] = {
      {0, kWrap - 64000, -64},      // one tick before the wrap
      {kWrap - 64000, 0, 64},       // across the wrap forwards
      {640000, 128000, -512},
      {0, 640000, 640},
  };
  uint16_t sequence = 0;
  for (const Case& c : cases) {
    JWTransportFeedbackAdapter adapter(&m_clock);
    adapter.AddPacket(0, sequence, 100, PacedPacketInfo());
    adapter.AddPacket(0, sequence + 1, 100, PacedPacketInfo());
    adapter.OnTransportFeedback(Feedback(sequence, c.firstUs, {{sequence, 0}}));
    adapter.OnTransportFeedback(Feedback(sequence + 1, c.secondUs, {{uint16_t(sequence + 1), 0}}));
    const auto records = adapter.GetTransportFeedbackVector();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].arrivalTimeMs, kNowMs + c.shiftMs) << c.firstUs << " -> " << c.secondUs;
    sequence += 2;
  }
}

// The sending thread adds packets while the owner's thread handles feedbacks.
TEST(FeedbackAdapterThreads, PacketsAddedWhileFeedbackArrivesAreAllAccountedFor) {
  JWTimeClock clock;
  JWTransportFeedbackAdapter adapter(&clock);
  constexpr uint16_t kPackets = 2000;
  std::thread sender([&adapter] {
    for (uint16_t s = 0; s < kPackets; ++s) adapter.AddPacket(0, s, 10, PacedPacketInfo());
  });
  for (uint16_t base = 0; base < kPackets; base += 100) {
    adapter.OnTransportFeedback(Feedback(base, int64_t(base) * 64000, {{uint16_t(base + 99), 0}}));
    adapter.GetOutstandingBytes();
  }
  sender.join();
  adapter.OnTransportFeedback(Feedback(kPackets - 1, 0, {{kPackets - 1, 0}}));
  EXPECT_EQ(adapter.GetOutstandingBytes(), 0u);
}

}  // namespace
