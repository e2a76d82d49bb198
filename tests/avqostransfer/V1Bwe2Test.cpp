// The layered-video bandwidth estimator on the frozen process clock: its four over-use
// checks, the window and the gate after over-use, feedback loss, and probing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/v1bwe2.h"
#include "base/WClock.h"
#include "platform/clock.h"
#include "tests/avqostransfer/QosTestHelpers.h"

namespace {

using avqos_transfer::V1Bwe2;
using avqos_transfer::V1RecvInfo;

struct BweCalls final : avqos_transfer::IV1BweListener {
  int overuses = 0;
  uint64_t probeBytes = 0;
  std::vector<std::pair<uint32_t, uint32_t>> probeResults;  // (kbit/s, clean probes in a row)
  std::vector<uint32_t> fbLosses;
  void OnV1BweOverUseed() override { ++overuses; }
  int32_t OnV1BweSendProbe(uint32_t bytes) override {
    const uint32_t sent = bytes < 1000 ? bytes : 1000;
    probeBytes += sent;
    return static_cast<int32_t>(sent);
  }
  bool OnV1BweProbeBrChange(uint32_t kbps, uint32_t times) override {
    probeResults.emplace_back(kbps, times);
    return false;
  }
  void OnV1BweFbLoss(uint32_t percent) override { fbLosses.push_back(percent); }
};

uint32_t BweNow() { return WBASELIB::WGetTickCount(); }
void BweAdvance(uint32_t ms) { platform::AdvanceClockForTest(int64_t{ms} * 1000); }

// One estimator and its listener fed a stream of 1000-byte packets.
struct BweRig {
  BweRig() { bwe.SetListener(&calls); }

  // `count` packets at the current tick.
  void Send(int count) {
    for (int i = 0; i < count; ++i) bwe.OnPacketSent(BweNow(), 1000, ++seq);
  }
  // A report of everything sent since the last one, at the given RTT and loss.
  void Report(uint32_t rtt, uint32_t loss = 0, uint32_t qosLoss = 0) {
    V1RecvInfo info;
    info.lowSeq = static_cast<uint16_t>(reported + 1);
    info.highSeq = seq;
    info.count = static_cast<uint16_t>(seq - reported);
    info.bytes = info.count * 1000u;
    info.fbSeq = fbSeq++;
    info.rtt = rtt;
    info.loss = loss;
    info.qosLoss = qosLoss;
    reported = seq;
    bwe.OnRecvInfoFeedback(info);
  }
  // 10 ms of a healthy 800 kbit/s stream: one packet, a report every tenth tick, then
  // the estimator's step.
  void Tick(uint32_t rtt = 40) {
    BweAdvance(10);
    Send(1);
    if (++ticks % 10 == 0) Report(rtt);
    bwe.Process(BweNow());
  }
  // Ticks until `done`, at most a minute of them: a probe that never starts or never
  // ends fails the test instead of hanging it.
  template <typename Done>
  bool TickUntil(Done done, uint32_t rtt = 40) {
    for (int i = 0; i < 6000 && !done(); ++i) Tick(rtt);
    return done();
  }
  void Period(uint32_t rtt = 40) {
    for (int i = 0; i < 10; ++i) Tick(rtt);
  }

  V1Bwe2 bwe{1, 2};
  BweCalls calls;
  uint16_t seq = 0;
  uint16_t reported = 0;
  uint16_t fbSeq = 0;
  uint32_t ticks = 0;
};

class V1Bwe2Test : public ::testing::Test {
 protected:
  void SetUp() override { platform::FreezeClockForTest(); }
  void TearDown() override { platform::ResetClockForTest(); }
  bool Logged(const std::string& prefix) const { return log.HasPrefix(prefix); }

  qostest::QosLogLines log;
};

TEST_F(V1Bwe2Test, AReportAboutPacketsBeforeTheGateIsIgnored) {
  BweRig r;
  r.Send(5);
  for (uint16_t low : {uint16_t{0}, uint16_t{40000}}) {  // not newer than the reset sequence 0
    r.bwe.OnRecvInfoFeedback(low, 5, 5, 5000, 0, 0, 0, 40, 0, 0, 0);
    EXPECT_FALSE(r.bwe.Started()) << low;
    EXPECT_EQ(r.bwe.WindowSize(), 0u) << low;
  }
  r.bwe.OnRecvInfoFeedback(1, 5, 5, 5000, 0, 0, 0, 40, 0, 0, 0);
  EXPECT_TRUE(r.bwe.Started());
  EXPECT_EQ(r.bwe.WindowSize(), 1u);
}

TEST_F(V1Bwe2Test, RecordsOlderThan1100MsLeaveTheWindow) {
  BweRig r;
  r.Send(5);
  r.Report(40);
  BweAdvance(1100);
  r.Send(5);
  r.Report(40);
  EXPECT_EQ(r.bwe.WindowSize(), 2u);  // 1100 ms old: still held
  BweAdvance(1101);
  r.Send(5);
  r.Report(40);
  EXPECT_EQ(r.bwe.WindowSize(), 1u);
  // Alone in the window, the byte ratio looks at this record only.
  EXPECT_EQ(r.bwe.LastHistory().rpktlen, 5000u);
  EXPECT_EQ(r.bwe.LastHistory().status1, 1u);
}

TEST_F(V1Bwe2Test, AHealthyLowRttStreamCountsNoFeedbackDelay) {
  // Each report covers what was sent up to one RTT before: never a period old.
  BweRig r;
  for (int i = 0; i < 30; ++i) {
    r.Period();
    ASSERT_EQ(r.bwe.FbSeqNumDiff(), 0u) << i;
  }
  EXPECT_EQ(r.calls.overuses, 0);
  EXPECT_EQ(r.bwe.State(), 1u);
  EXPECT_EQ(r.bwe.WindowSize(), 10u);
  EXPECT_EQ(r.bwe.NormalTime(), 29u * 100);
}

TEST_F(V1Bwe2Test, FeedbackDelayGrowingThreePeriodsAtLowLossIsOveruse) {
  struct Case {
    uint32_t loss;
    bool overuse;
  };
  for (const Case c : {Case{0, true}, Case{4, true}, Case{5, false}}) {
    SCOPED_TRACE(c.loss);
    BweRig r;
    // The receiver keeps reporting packet 10 while the sender goes on: each report finds
    // it sent one more period before (0, 1, 2, 3, 4 records back).
    std::vector<uint32_t> diffs, status4;
    for (uint16_t period = 1; period <= 5; ++period) {
      r.Send(10);
      r.bwe.OnRecvInfoFeedback(1, 10, 10, 10000, period, 0, 0, 40, c.loss, 0, 0);
      diffs.push_back(r.bwe.FbSeqNumDiff());
      status4.push_back(r.bwe.LastHistory().status4);
      BweAdvance(100);
    }
    EXPECT_EQ(diffs, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(status4, (std::vector<uint32_t>{1, 1, 1, 1, c.overuse ? 0u : 1u}));
    EXPECT_EQ(r.calls.overuses, c.overuse ? 1 : 0);
  }
}

TEST_F(V1Bwe2Test, RttRisingAbove200ForSixReportsIsOveruse) {
  BweRig r;
  std::vector<uint32_t> status2, counter;
  uint32_t rtt = 400;
  for (int i = 0; i < 7; ++i) {
    BweAdvance(100);
    r.Send(10);
    r.Report(rtt);
    rtt *= 2;
    status2.push_back(r.bwe.LastHistory().status2);
    counter.push_back(r.bwe.LastHistory().rttOverusecnt);
    if (i > 0) {
      EXPECT_GT(r.bwe.LastHistory().avgrtt, 200u);
    }
  }
  EXPECT_EQ(counter, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 0}));
  EXPECT_EQ(status2, (std::vector<uint32_t>{1, 1, 1, 1, 1, 1, 0}));
  EXPECT_EQ(r.calls.overuses, 1);
}

TEST_F(V1Bwe2Test, OveruseEmptiesTheWindowClosesTheGateAndTellsTheOwnerOncePerReport) {
  BweRig r;
  for (int i = 0; i < 3; ++i) r.Period();
  // Loss check: a newest residual loss of at least 51 with three records or more.
  BweAdvance(100);
  r.Send(10);
  r.Report(40, 60, 60);
  EXPECT_EQ(r.calls.overuses, 1);
  EXPECT_EQ(r.bwe.State(), 0u);
  EXPECT_EQ(r.bwe.WindowSize(), 0u);
  EXPECT_EQ(r.bwe.NormalTime(), 0u);
  EXPECT_FALSE(r.bwe.Started());

  // The dump: ten history records, oldest first, the over-used report last.
  std::vector<std::string> dump;
  for (const auto& line : log.lines()) {
    if (line.rfind("OnRecvInfoFeedback [1, 2] logTs:", 0) == 0) dump.push_back(line);
  }
  ASSERT_EQ(dump.size(), 10u);
  EXPECT_EQ(dump[0].rfind("OnRecvInfoFeedback [1, 2] logTs:0, status1:1, status2:1, status3:1, status4:1, ", 0), 0u);
  EXPECT_NE(dump[9].find("logTs:" + std::to_string(BweNow()) + ", status1:1, status2:1, status3:0, status4:1, "),
            std::string::npos)
      << dump[9];
  EXPECT_NE(dump[9].find(", plr:60, qosplr:60, avg3qosplr:20, avg6qosplr:0, avgqosplr:0, rtt:40, avgrtt:"),
            std::string::npos)
      << dump[9];
  EXPECT_NE(dump[9].find(", rttOverusecnt:0 FbSeqNumDiff:0, fbOveruseCnt:0"), std::string::npos);

  // Reports about packets sent before the over-use are ignored, however many come.
  for (int i = 0; i < 3; ++i) r.bwe.OnRecvInfoFeedback(r.seq, r.seq, 1, 1000, r.fbSeq++, 0, 0, 40, 60, 60, 0);
  EXPECT_EQ(r.calls.overuses, 1);
  EXPECT_EQ(r.bwe.WindowSize(), 0u);
  // The first one past the gate that passes every check is normal again.
  BweAdvance(100);
  r.Send(10);
  r.Report(40);
  EXPECT_EQ(r.bwe.State(), 1u);
  EXPECT_EQ(r.calls.overuses, 1);
  EXPECT_EQ(r.bwe.WindowSize(), 1u);
}

TEST_F(V1Bwe2Test, ProbeBitrateFollowsSendRateAndLoss) {
  struct Case {
    uint32_t sendBps, loss, kbps;
  };
  for (const Case c : {Case{2000000, 0, 1500}, Case{2000000, 75, 2000 - 1250}, Case{1000000, 75, 0},
                       Case{2000000, 10, 1400}, Case{500000, 0, 350}, Case{1428, 0, 0}, Case{1429, 0, 1}}) {
    EXPECT_EQ(V1Bwe2::ProbeBitrateKbps(c.sendBps, c.loss), c.kbps) << c.sendBps << " " << c.loss;
  }
}

TEST_F(V1Bwe2Test, ACleanProbeReportsItsBitrateAndRaisesTheStep) {
  BweRig r;
  r.bwe.SetIsProbe(true);
  const uint32_t enabledAt = BweNow();
  EXPECT_EQ(r.bwe.NextProbeTime(), enabledAt + 4000);
  EXPECT_TRUE(Logged("SetIsProbe, [1,2] ENABLE:1"));
  ASSERT_TRUE(r.TickUntil([&] { return r.bwe.ProbeActive(); }));
  EXPECT_GT(BweNow(), enabledAt + 4000);
  EXPECT_EQ(r.bwe.ProbeTargetKbps(), 200u);
  EXPECT_TRUE(Logged("StartProbe [1,2], remain:0, SendKbps:"));
  const uint32_t start = BweNow();
  ASSERT_TRUE(r.TickUntil([&] { return !r.bwe.ProbeActive(); }));
  EXPECT_EQ(BweNow() - start, 2510u);
  EXPECT_TRUE(Logged("ProbeLifeManage [1,2] finishOne,  m_dwRecvInfoCntWhenProbe:0, "));
  // Never more than the probe's budget: 200 kbit/s for 2.5 s.
  EXPECT_LE(r.calls.probeBytes, 200u * 2500 / 8);
  EXPECT_GE(r.calls.probeBytes, 200u * 2400 / 8);
  ASSERT_EQ(r.calls.probeResults.size(), 1u);
  // 7 tenths of the 800 kbit/s sent.
  EXPECT_EQ(r.calls.probeResults[0].first, V1Bwe2::ProbeBitrateKbps(r.bwe.SendBps(), 0));
  EXPECT_NEAR(r.calls.probeResults[0].first, 560, 10);
  EXPECT_EQ(r.calls.probeResults[0].second, 1u);
  EXPECT_EQ(r.bwe.ProbeStep(), 360u);
  EXPECT_EQ(r.bwe.NextProbeTime(), BweNow() + 5);
  EXPECT_TRUE(Logged("UpdateProbeThresholds [1,2], currTs:" + std::to_string(BweNow()) + ", delayms:5, uAllSendKbps:"));

  // The next one starts at once, a step higher, and makes two clean probes in a row.
  r.Tick();
  EXPECT_EQ(r.bwe.ProbeTargetKbps(), 360u);
  ASSERT_TRUE(r.TickUntil([&] { return !r.bwe.ProbeActive(); }));
  ASSERT_EQ(r.calls.probeResults.size(), 2u);
  EXPECT_EQ(r.calls.probeResults[1].second, 2u);
  EXPECT_EQ(r.bwe.ProbeStep(), 520u);
}

TEST_F(V1Bwe2Test, AProbeEndedByOveruseWaits20SecondsAndShrinksTheStep) {
  struct Case {
    size_t cleanBefore;
    uint32_t step;
  };
  for (const Case c : {Case{0, 160}, Case{1, 240}, Case{3, 453}}) {
    SCOPED_TRACE(c.cleanBefore);
    BweRig r;
    r.bwe.SetIsProbe(true);
    ASSERT_TRUE(r.TickUntil([&] { return r.calls.probeResults.size() >= c.cleanBefore && r.bwe.ProbeActive(); }));
    EXPECT_EQ(r.bwe.ProbeSuccTimes(), c.cleanBefore);
    // Reports at 200 ms until the mean of the newest three is above 170.
    ASSERT_TRUE(r.TickUntil([&] { return !r.bwe.ProbeActive(); }, 200));
    EXPECT_EQ(r.bwe.ProbeStep(), c.step);
    EXPECT_EQ(r.bwe.NextProbeTime(), BweNow() + 20000);
    EXPECT_EQ(r.bwe.ProbeSuccTimes(), 0u);
    EXPECT_EQ(r.calls.probeResults.size(), c.cleanBefore);
    EXPECT_EQ(r.bwe.WindowSize(), 0u);
  }
  EXPECT_TRUE(Logged("ProbeLifeManage [1,2] Overuse,  m_dwRecvInfoCntWhenProbe:0, "));
}

TEST_F(V1Bwe2Test, SwitchingProbingOrAddingASpatialLayerDelaysTheNextProbeByFourSeconds) {
  BweRig r;
  r.bwe.SetIsProbe(true);
  ASSERT_TRUE(r.TickUntil([&] { return !r.calls.probeResults.empty() && r.bwe.ProbeActive(); }));
  EXPECT_EQ(r.bwe.ProbeSuccTimes(), 1u);
  r.bwe.OnUpSLayer();
  EXPECT_FALSE(r.bwe.ProbeActive());
  EXPECT_EQ(r.bwe.NextProbeTime(), BweNow() + 4000);
  EXPECT_EQ(r.bwe.ProbeSuccTimes(), 0u);
  EXPECT_TRUE(Logged("OnUpSLayer 1, 2"));
  r.bwe.OnDownSLayer();
  EXPECT_TRUE(Logged("OnDownSLayer 1, 2"));
  ASSERT_TRUE(r.TickUntil([&] { return r.bwe.ProbeActive(); }));
  EXPECT_EQ(r.bwe.ProbeStep(), 360u);
  BweAdvance(7);
  r.bwe.SetIsProbe(false);
  EXPECT_FALSE(r.bwe.ProbeActive());
  EXPECT_EQ(r.bwe.NextProbeTime(), BweNow() + 4000);
  EXPECT_EQ(r.bwe.ProbeStep(), 200u);
  const uint32_t next = r.bwe.NextProbeTime();
  for (int i = 0; i < 100; ++i) r.Period();
  EXPECT_FALSE(r.bwe.ProbeActive());  // switched off
  r.bwe.SetIsProbe(false);            // unchanged: nothing happens
  EXPECT_EQ(r.bwe.NextProbeTime(), next);
}

TEST_F(V1Bwe2Test, FeedbackLossComesFromTheGapsOfTheWindowsSequences) {
  struct Case {
    const char* name;
    uint16_t step, last;  // feedback sequences 1, 1 + step, ... 1 + 8 step, then `last`
    std::vector<uint32_t> estimates;
  };
  // Reports every 100 ms; the estimate runs at the eleventh, a second after the first,
  // over the ten records before it.
  const std::vector<Case> cases = {
      {"none lost", 1, 10, {0}},
      {"every other lost", 2, 19, {4}},  // 9 missing of 19: 47 %, a tenth of it
      // A window spanning a whole wrap of the far end's sequence: no estimate.
      {"span of 65536", 7281, 0, {}},
      {"span of 65535", 7281, 65535, {9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BweRig r;
    for (int i = 0; i < 11; ++i) {
      r.Send(10);
      const auto fb = static_cast<uint16_t>(i < 9 ? 1 + i * c.step : c.last + (i - 9));
      r.bwe.OnRecvInfoFeedback(static_cast<uint16_t>(r.seq - 9), r.seq, 10, 10000, fb, 0, 0, 40, 0, 0, 0);
      if (i < 10) BweAdvance(100);
    }
    EXPECT_EQ(r.calls.fbLosses, c.estimates);
  }
}

TEST_F(V1Bwe2Test, ReorderedOrRepeatedFeedbackSequencesStayAPercentage) {
  struct Case {
    const char* name;
    std::vector<uint16_t> fbSeqs;  // ten reports 100 ms apart; the estimate runs at an eleventh
    uint32_t estimate;
  };
  const std::vector<Case> cases = {
      {"in order", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0},
      {"one report overtaken", {1, 2, 3, 4, 6, 5, 7, 8, 9, 10}, 2},
      {"one report twice", {1, 2, 3, 4, 5, 5, 6, 7, 8, 9}, 0},
      {"back and forth far apart", {1, 30000, 2, 30001, 3, 30002, 4, 30003, 5, 30004}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BweRig r;
    for (size_t i = 0; i <= c.fbSeqs.size(); ++i) {
      r.Send(10);
      const uint16_t fb = i < c.fbSeqs.size() ? c.fbSeqs[i] : static_cast<uint16_t>(c.fbSeqs.back() + 1);
      r.bwe.OnRecvInfoFeedback(static_cast<uint16_t>(r.seq - 9), r.seq, 10, 10000, fb, 0, 0, 40, 0, 0, 0);
      BweAdvance(100);
    }
    EXPECT_EQ(r.calls.fbLosses, std::vector<uint32_t>{c.estimate});
  }
}

TEST_F(V1Bwe2Test, OnlyTheMaximumOfAnOrderedRangeCapsProbing) {
  struct Case {
    uint32_t min, max;
    bool probes;  // at 800 kbit/s
  };
  for (const Case c : {Case{300, 200, true}, Case{100, 500, false}, Case{700, 700, false}, Case{5000, 900, true},
                       Case{100, 900, true}}) {
    SCOPED_TRACE(c.max);
    BweRig r;
    r.bwe.SetBitrateRange(c.min, c.max);
    r.bwe.SetIsProbe(true);
    for (int i = 0; i < 60 && !r.bwe.ProbeActive(); ++i) r.Period();
    EXPECT_EQ(r.bwe.ProbeActive(), c.probes);
  }
  EXPECT_TRUE(Logged("SetBitrateRange[1, 2] min:300, max:200"));
}

}  // namespace
