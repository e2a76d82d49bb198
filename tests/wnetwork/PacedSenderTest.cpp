// The paced sender's budget, driven by the clock hook: which datagrams pass in a
// window, what a failed write gives back, and that a backlog leaves at the configured
// rate (the excess of a window is owed by the next one).
#include <gtest/gtest.h>

#include "gantrel/wnetwork/pacedSender.h"
#include "platform/clock.h"
#include "tests/wnetwork/NetTestSupport.h"

namespace {

class PacedSenderTest : public testing::Test {
 protected:
  // The budget is pure arithmetic on the clock: freeze it so that only the test moves it.
  void SetUp() override {
    WNET_NETWORK::SetNetLogSink(&m_log);
    platform::FreezeClockForTest();
  }
  void TearDown() override {
    WNET_NETWORK::SetNetLogSink(nullptr);
    platform::ResetClockForTest();
  }
  // Moves the clock on and starts a fresh window at the same time.
  void FreshWindow(PacedSender& pacer) {
    platform::AdvanceClockForTest(20'000'000);
    ASSERT_TRUE(pacer.CanSend(0));
  }
  nettest::LogCapture m_log;
};

TEST_F(PacedSenderTest, DatagramsWaitForTheirShareOfTheWindow) {
  PacedSender pacer;
  pacer.setBitrate(true, 8'000'000);  // one byte per microsecond
  FreshWindow(pacer);
  while (pacer.CanSend(1000)) {
  }  // what the idle time left
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    platform::AdvanceClockForTest(1000);
    EXPECT_TRUE(pacer.CanSend(1000));
    EXPECT_FALSE(pacer.CanSend(1000));
  }
  // Window restarts carry what went beyond the allowance: never a free datagram.
  EXPECT_GT(pacer.GetCharged(), 0);
}

TEST_F(PacedSenderTest, BacklogLeavesAtTheConfiguredRate) {
  struct Case {
    uint32_t bitrate;
    uint32_t datagram;
  };
  for (const Case& c : {Case{8'000'000, 1000}, Case{2'000'000, 1400}, Case{50'000'000, 1200}, Case{500'000, 200}}) {
    SCOPED_TRACE(testing::Message() << c.bitrate << " bit/s, " << c.datagram << " bytes");
    PacedSender pacer;
    pacer.setBitrate(true, c.bitrate);
    FreshWindow(pacer);
    uint64_t sent = 0;
    const uint64_t spanUs = 1'000'000;
    // A sender that checks every 137 us (not in step with the window) and sends what
    // the budget allows.
    for (uint64_t t = 0; t < spanUs; t += 137) {
      while (pacer.CanSend(c.datagram)) sent += c.datagram;
      platform::AdvanceClockForTest(137);
    }
    const double expected = double(c.bitrate) / 8 * double(spanUs) / 1e6;
    EXPECT_NEAR(double(sent), expected, expected * 0.02 + 2 * c.datagram);
  }
}

TEST_F(PacedSenderTest, IdleTimeSavesNoBurst) {
  PacedSender pacer;
  pacer.setBitrate(true, 8'000'000);
  FreshWindow(pacer);
  platform::AdvanceClockForTest(5'000'000);  // long idle
  uint32_t passed = 0;
  while (pacer.CanSend(1000) && passed < 100) ++passed;
  // At most the allowance of one interval (2,000 bytes) plus one datagram.
  EXPECT_LE(passed, 3u);
}

TEST_F(PacedSenderTest, ALateSenderCatchesUpWhatItsWaitingDatagramWasOwed) {
  PacedSender pacer;
  pacer.setBitrate(true, 8'000'000);
  FreshWindow(pacer);
  while (pacer.CanSend(1000)) {
  }  // refused: a datagram waits
  platform::AdvanceClockForTest(10'000);  // the sender checks again only 10 ms later
  uint32_t passed = 0;
  while (pacer.CanSend(1000) && passed < 100) ++passed;
  EXPECT_GE(passed, 9u);
  EXPECT_LE(passed, 11u);
}

TEST_F(PacedSenderTest, RestoreGivesBackOnlyWhatIsCharged) {
  PacedSender pacer;
  pacer.setBitrate(true, 8);  // a byte a second: nothing more passes in this test
  FreshWindow(pacer);
  ASSERT_TRUE(pacer.CanSend(400));
  EXPECT_EQ(pacer.GetCharged(), 400);
  pacer.Restore(500);
  EXPECT_EQ(pacer.GetCharged(), 400);
  pacer.Restore(300);
  EXPECT_EQ(pacer.GetCharged(), 100);
}

TEST_F(PacedSenderTest, SwitchedOffLetsEverythingThrough) {
  PacedSender pacer;
  pacer.setBitrate(true, 8);
  FreshWindow(pacer);
  ASSERT_TRUE(pacer.CanSend(400));
  EXPECT_FALSE(pacer.CanSend(1));
  pacer.setBitrate(false, 8);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(pacer.CanSend(1400));
  EXPECT_EQ(pacer.GetCharged(), 400);
  EXPECT_EQ(pacer.WaitHintUs(), 0u);
}

TEST_F(PacedSenderTest, WaitHintSaysWhenTheNextDatagramMayGo) {
  PacedSender pacer;
  pacer.setBitrate(true, 8'000'000);
  FreshWindow(pacer);
  ASSERT_TRUE(pacer.CanSend(3500));  // 2,000 of it covered by the idle allowance
  const uint64_t hint = pacer.WaitHintUs();
  EXPECT_GT(hint, 1400u);
  EXPECT_LE(hint, 1500u);
  platform::AdvanceClockForTest(int64_t(hint));
  EXPECT_TRUE(pacer.CanSend(1000));
}

TEST_F(PacedSenderTest, SetBitrateWritesItsLineTwice) {
  PacedSender pacer;
  testing::internal::CaptureStdout();
  pacer.setBitrate(true, 2000000);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string line = "setBitrate bPacedCtr = 1,m_dwBitrate = 2000000,m_dwCheckInterval = 2000\n";
  EXPECT_EQ(out, line);
  EXPECT_EQ(m_log.Count(line), 1);
}

}  // namespace
