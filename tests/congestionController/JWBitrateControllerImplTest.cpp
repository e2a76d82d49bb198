/*
 * Feeds the bitrate controller with state reports and delay-based results and reads back the
 * bitrate, loss and RTT it settles on. A bitrate has to be set before there is any bandwidth to
 * read. The fixture freezes the platform clock, so during a test time moves when the test moves
 * it.
 */
#include "Sonvix/congestionController/JWBitrateControllerImpl.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

using bitrate_controller::JWBitrateControllerImpl;
using bitrate_controller::JWTimeClock;

class FrozenClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::FreezeClockForTest();
    platform::SetMonotonicMsForTest(100000);
  }
  // The frozen clock is global, so it is given back for the tests that follow.
  void TearDown() override { platform::ResetClockForTest(); }

  // The estimate goes in as kbit/s and comes out as bit/s: 300 here is 300,000 in
  // GetNetworkParameters.
  int32_t Report(uint32_t lossPercent, uint32_t rtt, uint32_t rembKbps = 0xFF00) {
    QosState state;
    state.bfplr = lossPercent;
    state.rtt = rtt;
    state.remb = rembKbps;
    return m_controller.OnQosState(&state);
  }

  // Must stay ahead of the controller, which is built with its address: members are built in this
  // order and destroyed in reverse.
  JWTimeClock m_clock;
  JWBitrateControllerImpl m_controller{&m_clock};
};

using BitrateControllerTest = FrozenClockTest;

TEST_F(BitrateControllerTest, HasNoBandwidthUntilABitrateIsSet) {
  uint32_t bandwidth = 7;
  EXPECT_FALSE(m_controller.AvailableBandwidth(&bandwidth));
  EXPECT_EQ(bandwidth, 7u);
  m_controller.SetBitrates(1000000, 0, 0);
  ASSERT_TRUE(m_controller.AvailableBandwidth(&bandwidth));
  EXPECT_EQ(bandwidth, 1000000u);
}

TEST_F(BitrateControllerTest, StateReportsCarryLossRttAndReceiverEstimate) {
  m_controller.SetBitrates(1000000, 0, 0);
  EXPECT_EQ(Report(10, 120) /* remb absent */, 1);
  uint32_t bitrate = 0;
  uint8_t loss = 0;
  int64_t rtt = 0;
  m_controller.GetNetworkParameters(&bitrate, &loss, &rtt);
  // The cut is half the loss: 10 % lost takes 5 % off 1,000,000.
  EXPECT_EQ(bitrate, 950000u);  // the absent remb (65,280,000) caps nothing
  EXPECT_EQ(loss, 10);
  EXPECT_EQ(rtt, 120);

  // With the clock frozen, the gap between the two reports has to be made by hand.
  platform::AdvanceClockForTest(1000 * 1000);
  Report(4, 0, 300);
  m_controller.GetNetworkParameters(&bitrate, &loss, &rtt);
  EXPECT_EQ(bitrate, 300000u);
  EXPECT_EQ(loss, 4);
  EXPECT_EQ(rtt, 120);  // a report without rtt keeps the last one
}

TEST_F(BitrateControllerTest, NetworkParametersSayWhetherTheyChanged) {
  m_controller.SetBitrates(1000000, 0, 0);
  uint32_t bitrate = 0;
  uint8_t loss = 0;
  int64_t rtt = 0;
  // The call remembers what it handed out, so a repeat with nothing new in between returns false.
  EXPECT_TRUE(m_controller.GetNetworkParameters(&bitrate, &loss, &rtt));
  EXPECT_FALSE(m_controller.GetNetworkParameters(&bitrate, &loss, &rtt));
  Report(4, 50);  // only the loss and the RTT change
  EXPECT_TRUE(m_controller.GetNetworkParameters(&bitrate, &loss, &rtt));
  EXPECT_EQ(bitrate, 1000000u);
  EXPECT_FALSE(m_controller.GetNetworkParameters(&bitrate, &loss, &rtt));
}

TEST_F(BitrateControllerTest, ResetForgetsEverythingButTheNewBitrates) {
  m_controller.SetBitrates(1000000, 0, 0);
  Report(10, 120, 500);
  m_controller.ResetBitrates(2000000, 100000, 3000000);
  uint32_t bitrate = 0;
  uint8_t loss = 0;
  int64_t rtt = 0;
  m_controller.GetNetworkParameters(&bitrate, &loss, &rtt);
  EXPECT_EQ(bitrate, 2000000u);  // the remb of 500 kbit/s is gone
  EXPECT_EQ(loss, 0);
  EXPECT_EQ(rtt, 0);
  // A first argument of 0 leaves the controller without a bitrate, even though the other two are
  // set.
  m_controller.ResetBitrates(0, 100000, 3000000);
  uint32_t bandwidth = 0;
  EXPECT_FALSE(m_controller.AvailableBandwidth(&bandwidth));
}

TEST_F(BitrateControllerTest, DelayBasedResultsCapAndProbeResultsRestart) {
  using bitrate_controller::JWDelayBasedBwe;
  // A plain result is an upper limit, so the lower of 1,000,000 and the target wins. A probe
  // result sets the bitrate in both directions, up to 2,000,000 or down to 600,000.
  struct Case {
    bool updated, probe;
    uint32_t target, want;
  } cases[] = {
      {false, false, 200000, 1000000},  // not updated: ignored
      {true, false, 2000000, 1000000},  // a cap above the bitrate
      {true, false, 700000, 700000},
      {true, true, 2000000, 2000000},   // a probe restarts from its target
      {true, true, 600000, 600000},
  };
  for (const Case& c : cases) {
    JWBitrateControllerImpl controller(&m_clock);
    controller.SetBitrates(1000000, 0, 0);
    JWDelayBasedBwe::Result result;
    result.updated = c.updated;
    result.probe = c.probe;
    result.targetBitrateBps = c.target;
    controller.OnDelayBasedBweResult(result);
    uint32_t bandwidth = 0;
    ASSERT_TRUE(controller.AvailableBandwidth(&bandwidth));
    EXPECT_EQ(bandwidth, c.want) << c.updated << c.probe << " " << c.target;
  }
}

}  // namespace
