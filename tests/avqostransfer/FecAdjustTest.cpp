#include "Sonvix/avqostransfer/CFECAdjust.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/CParamConfig.h"
#include "platform/clock.h"
#include "tests/support/TempDir.h"

using avqos_transfer::CFECAdjust;
using avqos_transfer::CParamConfig;
using avqos_transfer::QosParamRecord;

namespace {

class ShapeLog final : public avqos_transfer::IFECAdjustNotify {
 public:
  std::vector<std::string> shapes;
  void OnFECParam(int8_t type, int k, int r, int framelen) override {
    shapes.push_back(std::to_string(type) + " " + std::to_string(k) + " " + std::to_string(r) + " " +
                     std::to_string(framelen));
  }
  std::string Last() const { return shapes.empty() ? "" : shapes.back(); }
};

// An adjuster on a frozen clock, started from the default parameter record.
class FecAdjust : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::FreezeClockForTest();
    CParamConfig::SetParam(QosParamRecord{});
  }
  void TearDown() override { platform::ResetClockForTest(); }
  static void AdvanceMs(int64_t ms) { platform::AdvanceClockForTest(ms * 1000); }
  // One State report with the given loss, burst and loss after repair.
  void Report(uint32_t loss, uint32_t burst, uint32_t residual, uint32_t rtt = 0) {
    QosState state;
    state.recvBitrate = 500;
    state.lossRate = loss;
    state.lossBurst = burst;
    state.fecLossRate = residual;
    state.rtt = rtt;
    adjust.OnQosState(&state, ++reports);
  }

  ShapeLog log;
  CFECAdjust adjust;
  uint16_t reports = 0;
};

TEST_F(FecAdjust, TheFirstSampleGivesTheStartShape) {
  adjust.Init(&log, CFECAdjust::kAudio);
  adjust.OnSample(160, 20);
  EXPECT_EQ(log.shapes, std::vector<std::string>{"-1 11 9 160"});
  adjust.OnSample(160, 20);
  EXPECT_EQ(log.shapes.size(), 1u);
  adjust.OnSample(200, 20);  // the audio frame length follows the samples
  EXPECT_EQ(log.Last(), "-1 11 9 200");

  CFECAdjust video;
  ShapeLog videoLog;
  video.Init(&videoLog, CFECAdjust::kVideo);
  video.OnSample(3000, 0);
  EXPECT_EQ(videoLog.shapes, std::vector<std::string>{"-1 8 2 1000"});

  // Reports before the first sample move the ratio but announce no shape.
  CFECAdjust early;
  ShapeLog earlyLog;
  early.Init(&earlyLog, CFECAdjust::kVideo);
  QosState state;
  state.lossRate = 30;
  state.fecLossRate = 10;
  early.OnQosState(&state, 2);
  EXPECT_TRUE(earlyLog.shapes.empty());
  early.OnSample(3000, 0);
  EXPECT_EQ(earlyLog.shapes, std::vector<std::string>{"-1 8 4 1000"});
}

TEST_F(FecAdjust, GroupSizeRepairCountAndRatioFollowTheirRules) {
  for (int base : {20, 80, 300, 640}) {
    EXPECT_EQ(CFECAdjust::ChooseGroupSize(base, 20, 0, true, 40, 0.75), 4) << base;
    EXPECT_LE(CFECAdjust::ChooseGroupSize(base, 20, 0, true, 100, 0.75), 8) << base;
  }
  struct GroupCase {
    int base, interval, currentK;
    double ratio;
    int k;
  };
  for (const GroupCase c : {GroupCase{80, 20, 0, 0.75, 11}, GroupCase{80, 40, 0, 0.25, 8},
                            GroupCase{10, 40, 0, 0.25, 4}, GroupCase{10, 40, 0, 0.5, 8},
                            GroupCase{80, 40, 7, 0.25, 8},  // |7 - 6| / 6 < 0.25 keeps 7: still 8
                            GroupCase{80, 20, 11, 0.75, 11}}) {
    EXPECT_EQ(CFECAdjust::ChooseGroupSize(c.base, c.interval, c.currentK, false, 0, c.ratio), c.k) << c.base;
  }
  struct RepairCase {
    int k;
    double ratio;
    int r;
  };
  for (const RepairCase c : {RepairCase{16, 0.1, 3}, RepairCase{8, 0.005, 1}, RepairCase{11, 2, 16},
                             RepairCase{11, 0.75, 9}, RepairCase{8, 0.25, 2}}) {
    EXPECT_EQ(CFECAdjust::RepairCount(c.k, c.ratio), c.r) << c.k << " " << c.ratio;
  }
  int counter = 3;
  EXPECT_DOUBLE_EQ(CFECAdjust::ComputeRatio(CFECAdjust::kVideo, &counter, 20, 0, 0.25), 0.3125);
  EXPECT_EQ(counter, 4);
  EXPECT_DOUBLE_EQ(CFECAdjust::ComputeRatio(CFECAdjust::kAudio, &counter, 50, 5, 0.8), 1.0);
  EXPECT_EQ(counter, 0);
  // Without residual loss the ratio comes down only every 12th (audio) report.
  double x = 1.0;
  for (int i = 0; i < 11; ++i) x = CFECAdjust::ComputeRatio(CFECAdjust::kAudio, &counter, 0, 0, x);
  EXPECT_DOUBLE_EQ(x, 1.0);
  EXPECT_DOUBLE_EQ(CFECAdjust::ComputeRatio(CFECAdjust::kAudio, &counter, 0, 0, x), 0.75);
}

TEST_F(FecAdjust, AFixedSettingOverridesTheChosenShape) {
  adjust.Init(&log, CFECAdjust::kAudio);
  adjust.OnSample(160, 20);
  adjust.SetFecParam(false, 2, 5);
  EXPECT_EQ(log.Last(), "-1 4 4 160");
  adjust.SetFecParam(false, 2, 5);  // unchanged: no notice
  EXPECT_EQ(log.shapes.size(), 2u);
  adjust.SetFecParam(false, 0, 0);
  EXPECT_EQ(log.Last(), "-1 11 0 160");
  adjust.SetFecParam(true, 20, 3);  // k 16, automatic r
  EXPECT_EQ(log.Last(), "-1 16 12 160");
  adjust.SetFecParam(true, 0, 0);
  EXPECT_EQ(log.Last(), "-1 11 9 160");
}

TEST_F(FecAdjust, RepairFollowsReportedLossAtMostEverySecondReport) {
  adjust.Init(&log, CFECAdjust::kVideo);
  adjust.OnSample(1000, 0);
  ASSERT_EQ(log.Last(), "-1 8 2 1000");
  // Residual loss raises the ratio by a quarter a step up to its ceiling of 0.5.
  QosState state;
  state.recvBitrate = 500;
  state.lossRate = 10;
  state.fecLossRate = 5;
  state.flags = 9;
  adjust.OnQosState(&state, 2);
  EXPECT_EQ(log.Last(), "-1 8 3 1000");  // 0.3125
  EXPECT_EQ(state.flags, 9);             // FEC can still grow: untouched
  adjust.OnQosState(&state, 3);          // one report after the change: no move
  EXPECT_EQ(log.shapes.size(), 2u);
  adjust.OnQosState(&state, 4);
  EXPECT_EQ(log.Last(), "-1 8 4 1000");  // 0.390625
  adjust.OnQosState(&state, 6);          // 0.488: r stays 4
  adjust.OnQosState(&state, 7);          // 0.5
  EXPECT_EQ(log.shapes.size(), 3u);
  EXPECT_DOUBLE_EQ(adjust.Ratio(), 0.5);
  adjust.OnQosState(&state, 8);
  EXPECT_EQ(state.flags, 1);  // FEC cannot grow any more
  state.fecLossRate = 2;
  adjust.OnQosState(&state, 9);
  EXPECT_EQ(state.flags, 0);
}

TEST_F(FecAdjust, KGrowsAfter30SecondsAndShrinksOnlyAfterTwoMinutesWithoutAChange) {
  adjust.Init(&log, CFECAdjust::kVideo);
  adjust.OnSample(1000, 0);
  ASSERT_EQ(log.Last(), "-1 8 2 1000");
  Report(0, 8, 0);  // bursts of 8 packets of 40 ms
  EXPECT_EQ(adjust.K(), 8);
  AdvanceMs(29999);
  Report(0, 8, 0);
  EXPECT_EQ(adjust.K(), 8);
  AdvanceMs(1);
  Report(0, 8, 0);
  EXPECT_EQ(adjust.K(), 11);
  EXPECT_EQ(log.Last(), "-1 11 3 1000");
  EXPECT_EQ(adjust.Base(), 320);

  // Bursts of one packet: the evaluation after 30 s wants 4, but k stays until two
  // minutes passed since it last changed.
  AdvanceMs(30000);
  Report(0, 1, 0);
  EXPECT_EQ(adjust.K(), 11);
  AdvanceMs(89999);
  Report(0, 1, 0);
  EXPECT_EQ(adjust.K(), 11);
  AdvanceMs(37);  // any report past the two minutes, not only one at exactly 120 s
  Report(0, 1, 0);
  EXPECT_EQ(adjust.K(), 4);
  EXPECT_EQ(log.Last(), "-1 4 1 1000");

  // A send rate of more than a frame length a millisecond still gives an interval.
  adjust.SetRate(5e6);
  AdvanceMs(30000);
  Report(0, 3, 0);
  EXPECT_EQ(adjust.Interval(), 1);
  EXPECT_EQ(adjust.K(), 11);  // bursts of 3 packets of 40 ms are now 120 packets
}

TEST_F(FecAdjust, SaveCarriesTheLearnedBaseAndRatioIntoTheRecord) {
  adjust.Init(&log, CFECAdjust::kAudio);
  adjust.OnSample(160, 20);
  AdvanceMs(30000);
  Report(0, 5, 0);  // base 100
  testsupport::TempDir home;
  const char* oldHome = getenv("CORVALINK_HOME");
  const std::string restore = oldHome ? oldHome : "";
  setenv("CORVALINK_HOME", home.path().c_str(), 1);
  adjust.SaveParam();
  CParamConfig::SetParam(QosParamRecord{});
  CParamConfig::LoadParam();
  if (restore.empty()) {
    unsetenv("CORVALINK_HOME");
  } else {
    setenv("CORVALINK_HOME", restore.c_str(), 1);
  }
  const QosParamRecord record = CParamConfig::GetParam();
  EXPECT_EQ(record.ALostDuration, 100);
  EXPECT_NEAR(record.ARScale, adjust.Ratio(), 0.0005);  // written with three decimals
  EXPECT_EQ(record.VLostDuration, 80);
}

}  // namespace
