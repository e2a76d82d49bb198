#include "Sonvix/congestionController/JWSendSideCongestionController.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/clock.h"
#include "tests/congestionController/CcLogRecorder.h"

namespace {

using bitrate_controller::JWNetworkChangedObserver;
using bitrate_controller::JWSendSideCongestionController;
using bitrate_controller::PacedPacketInfo;
using bitrate_controller::TransportFeedback;

class RecordingObserver : public JWNetworkChangedObserver {
 public:
  void OnNetworkChanged(uint32_t target, uint32_t second, uint8_t loss, int32_t rtt) override {
    EXPECT_EQ(target, second);
    calls.emplace_back(target, loss, rtt);
  }
  std::vector<std::tuple<uint32_t, uint8_t, int32_t>> calls;
};

class CongestionControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::FreezeClockForTest();
    platform::SetMonotonicMsForTest(100000);
  }
  void TearDown() override { platform::ResetClockForTest(); }

  // Sends `count` packets 5 ms apart, then feeds back all of them as received 20 ms
  // after they were sent, or all of them as lost.
  void SendAndAcknowledge(int count, bool lost = false) {
    const int64_t firstUs = static_cast<int64_t>(platform::MonotonicUs());
    const uint16_t first = m_sequence;
    for (int i = 0; i < count; ++i) {
      m_controller.AddPacket(0, m_sequence++, 1000, PacedPacketInfo());
      platform::AdvanceClockForTest(5000);
    }
    if (lost) {
      // One run-length chunk of `count` statuses "not received".
      const uint8_t body[20] = {0, 0, 0, 0, 0, 0, 0, 0, uint8_t(first >> 8), uint8_t(first), 0, uint8_t(count),
                                0, 0, 0, 0, 0, uint8_t(count), 0, 0};
      const auto feedback = TransportFeedback::ParseFrom(body, sizeof(body));
      ASSERT_NE(feedback, nullptr);
      ASSERT_TRUE(feedback->GetReceivedPackets().empty());
      m_controller.OnTransportFeedback(*feedback);
      return;
    }
    TransportFeedback feedback;
    feedback.SetBase(first, firstUs);
    for (int i = 0; i < count; ++i) {
      EXPECT_TRUE(feedback.AddReceivedPacket(uint16_t(first + i), firstUs + 20000 + i * 5000));
    }
    platform::AdvanceClockForTest(20000);
    m_controller.OnTransportFeedback(feedback);
  }

  void Report(uint32_t lossPercent, uint32_t rtt) {
    QosState state;
    state.bfplr = lossPercent;
    state.rtt = rtt;
    m_controller.GetBitrateController()->OnQosState(&state);
  }

  uint32_t Available() {
    uint32_t bandwidth = 0;
    return m_controller.AvailableBandwidth(&bandwidth) ? bandwidth : 0;
  }

  RecordingObserver m_observer;
  JWSendSideCongestionController m_controller{&m_observer, nullptr};
  uint16_t m_sequence = 0;
};

TEST_F(CongestionControllerTest, TheDefaultBitratesAgainChangeNothing) {
  m_controller.SetBweBitrates(40000, 3000000, 10000000);
  EXPECT_TRUE(m_observer.calls.empty());
  EXPECT_EQ(Available(), 0u);
  EXPECT_EQ(m_controller.GetTransportFeedbackObserver(), &m_controller);
}

TEST_F(CongestionControllerTest, ANewRangeReachesBothEstimates) {
  // No start: the bitrate controller has no bitrate and reports its minimum.
  m_controller.SetBweBitrates(5000, 0, 0);
  EXPECT_EQ(Available(), 0u);
  ASSERT_EQ(m_observer.calls.size(), 1u);
  EXPECT_EQ(std::get<0>(m_observer.calls[0]), 40000u);

  // The delay-based estimate starts from the maximum, not the start: a loss-free report
  // in the start phase lifts the loss-based bitrate to it at once.
  m_controller.SetBweBitrates(30000, 1000000, 2000000);
  EXPECT_EQ(Available(), 1000000u);
  SendAndAcknowledge(10);
  EXPECT_EQ(Available(), 1000000u);
  Report(0, 50);
  EXPECT_GE(Available(), 2000000u);
  EXPECT_LT(Available(), 2200000u);
}

// A negative start or maximum means none, as 0 does: read as unsigned it would set a
// start or cap of 4.29 Gbit/s.
TEST(CongestionControllerRange, ANegativeStartOrMaximumMeansNone) {
  struct Case {
    int32_t start, maximum;
  } cases[] = {{-1, -1}, {-1, 2000000}, {-5000000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ", " + std::to_string(c.maximum));
    RecordingObserver observer;
    JWSendSideCongestionController controller(&observer, nullptr);
    controller.SetBweBitrates(40000, c.start, c.maximum);
    uint32_t bandwidth = 0;
    EXPECT_FALSE(controller.AvailableBandwidth(&bandwidth)) << bandwidth;
    ASSERT_EQ(observer.calls.size(), 1u);
    EXPECT_EQ(std::get<0>(observer.calls[0]), 40000u);
  }
}

TEST_F(CongestionControllerTest, ReportsAChangeOfLossOrRttEvenAtTheSameBitrate) {
  m_controller.SetFixedDelayBasedTarget(true);
  m_controller.SetBweBitrates(40000, 1000000, 10000000);
  ASSERT_EQ(m_observer.calls.size(), 1u);
  SendAndAcknowledge(10);  // the fixed 10 Mbit/s caps nothing: no change
  EXPECT_EQ(m_observer.calls.size(), 1u);
  Report(4, 80);  // holds the bitrate
  SendAndAcknowledge(10);
  ASSERT_EQ(m_observer.calls.size(), 2u);
  EXPECT_EQ(m_observer.calls[1], std::make_tuple(1000000u, uint8_t(4), 80));
  SendAndAcknowledge(10);
  EXPECT_EQ(m_observer.calls.size(), 2u);
}

TEST_F(CongestionControllerTest, AFeedbackOfOnlyLostPacketsChangesNothing) {
  CcLogRecorder log;
  m_controller.SetBweBitrates(40000, 1000000, 10000000);
  SendAndAcknowledge(10, /*lost=*/true);
  EXPECT_TRUE(log.Has("Very late feedback received."));
  EXPECT_EQ(m_observer.calls.size(), 1u);
  EXPECT_EQ(Available(), 1000000u);
}

TEST_F(CongestionControllerTest, CountsTheBytesNotYetAcknowledged) {
  for (uint16_t s = 0; s < 4; ++s) m_controller.AddPacket(0, s, 500, PacedPacketInfo());
  EXPECT_EQ(m_controller.GetOutstandingBytes(), 2000u);
  TransportFeedback feedback;
  feedback.SetBase(0, 0);
  ASSERT_TRUE(feedback.AddReceivedPacket(1, 0));
  m_controller.OnTransportFeedback(feedback);
  EXPECT_EQ(m_controller.GetOutstandingBytes(), 1000u);
  m_controller.ClearSendHistory();
  EXPECT_EQ(m_controller.GetOutstandingBytes(), 1000u);
}

// Packets, feedback and state reports each arrive on a thread of their own, as they do
// for the media sender; the observer hears every change on the feedback thread.
TEST(CongestionControllerThreads, SendingFeedbackAndStateReportsRunSideBySide) {
  RecordingObserver observer;
  JWSendSideCongestionController controller(&observer, nullptr);
  controller.SetBweBitrates(40000, 1000000, 10000000);
  constexpr uint16_t kPackets = 3000;
  std::thread sender([&controller] {
    for (uint16_t s = 0; s < kPackets; ++s) controller.AddPacket(0, s, 1000, PacedPacketInfo());
  });
  std::thread reports([&controller] {
    for (int i = 0; i < 200; ++i) {
      QosState state;
      state.bfplr = i % 12;
      state.rtt = 40 + i % 7;
      controller.GetBitrateController()->OnQosState(&state);
      controller.OnRttUpdate(state.rtt);
    }
  });
  const int64_t baseUs = static_cast<int64_t>(platform::MonotonicUs());
  for (uint16_t base = 0; base < kPackets; base += 50) {
    TransportFeedback feedback;
    feedback.SetBase(base, baseUs);
    for (uint16_t s = base; s < base + 50; ++s) ASSERT_TRUE(feedback.AddReceivedPacket(s, baseUs + s * 1000));
    controller.OnTransportFeedback(feedback);
    uint32_t bandwidth = 0;
    controller.AvailableBandwidth(&bandwidth);
  }
  sender.join();
  reports.join();
  EXPECT_FALSE(observer.calls.empty());
}

}  // namespace
