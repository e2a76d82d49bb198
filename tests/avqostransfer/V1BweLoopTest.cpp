// The layered-video sender's estimator and retransmission in a closed loop: qostool
// v1bwe's simulation (a seeded bottleneck on the frozen process clock) run for seconds
// of simulated time, its trace checked against the bounds the estimator promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/V1NackReq.h"
#include "tools/qostool/V1BweSim.h"

namespace {

using qostool::V1BweSample;
using qostool::V1BweSimOptions;
using qostool::V1BweTrace;

struct LoopRun {
  V1BweTrace trace;
  std::vector<V1BweSample> samples;
};

LoopRun SimulateV1Bwe(const std::string& capacity, double loss, bool probe, double feedbackLoss = 0) {
  V1BweSimOptions options;
  EXPECT_TRUE(qostool::ParseCcSimCapacity(capacity, &options.capacity));
  options.rttMs = 40;
  options.lossPercent = loss;
  options.probe = probe;
  options.feedbackLossPercent = feedbackLoss;
  options.seed = 5;
  LoopRun run;
  EXPECT_TRUE(qostool::RunV1BweSim(options, [&run](const V1BweSample& s) { run.samples.push_back(s); }, &run.trace));
  return run;
}

std::string SampleLine(const V1BweSample& s) {
  char text[160];
  std::snprintf(text, sizeof text, "%lld ms: cap %u state %u statuses %u%u%u%u send %u queue %lld tl %u",
                static_cast<long long>(s.timeMs), s.capacityKbps, s.state, s.status[0], s.status[1], s.status[2],
                s.status[3], s.sendKbps, static_cast<long long>(s.queueMs), s.temporalLayers);
  return text;
}

// At 10 % loss each lost segment is asked for and resent. The receiver asks for a gap
// once 8 newer segments are in; a segment whose first resend is lost too gets its second
// one no sooner than half an RTT (at least 20 ms) after the first, which can take it past
// three RTTs: those are held to four and counted.
TEST(V1BweLoop, AtTenPercentLossEveryLostSegmentIsResentInTime) {
  const LoopRun run = SimulateV1Bwe("100000:20", 10, false);
  const uint32_t rtt = 40;
  const int64_t lastDue = 19000;  // later ones may still be on their way at the end
  int lost = 0, secondRound = 0;
  for (size_t s = 0; s < run.trace.segments.size(); ++s) {
    const V1BweTrace::Segment& fate = run.trace.segments[s];
    EXPECT_LE(fate.requested, static_cast<int>(avqos_transfer::V1NackReq::kMaxRequests)) << s;
    if (!fate.lost || fate.dueMs > lastDue) continue;
    ++lost;
    ASSERT_GE(fate.resendRounds, 1) << "segment " << s << " never resent";
    ASSERT_GE(fate.arrivedMs, 0) << "segment " << s << " never arrived; asked " << fate.requested << " times";
    if (fate.firstResendLost) ++secondRound;
    EXPECT_LE(fate.arrivedMs - fate.dueMs, (fate.firstResendLost ? 4 : 3) * rtt) << "segment " << s;
  }
  std::printf("lost %d of %zu segments, %d needed a second resend\n", lost, run.trace.segments.size(), secondRound);
  EXPECT_GT(lost, static_cast<int>(run.trace.segments.size() / 20));
}

// 1.6 Mbit/s through 2 Mbit/s, then 1 Mbit/s from the fifth second: the queue builds at
// 600 kbit/s until its 500 ms are full. Over-use must come within 2 s and take the top
// temporal layer off (800 kbit/s). After that the 500 ms queue drains at about 200 kbit/s
// for some 2.5 s; the estimator's window, emptied at each over-use, refills while the
// queue still stands and the losses of the full queue are still being reported, so the
// estimator declares over-use again within the same episode (printed below). Once the
// queue has drained, it stays quiet.
TEST(V1BweLoop, HalvedCapacityIsOveruseWithinTwoSecondsAndOneLayerGoes) {
  const LoopRun run = SimulateV1Bwe("2000:5,1000:15", 0, false);
  const std::vector<int64_t>& overuses = run.trace.overuses;
  ASSERT_FALSE(overuses.empty());
  EXPECT_GT(overuses.front(), 5000);
  EXPECT_LE(overuses.front(), 7000);
  ASSERT_EQ(run.trace.layerDrops, std::vector<int64_t>{overuses.front()});
  EXPECT_TRUE(run.trace.layerRestores.empty());

  int64_t drained = -1;
  for (const V1BweSample& s : run.samples) {
    if (s.timeMs > overuses.front() && s.queueMs < 60) {
      drained = s.timeMs;
      break;
    }
  }
  ASSERT_GT(drained, 0);
  std::string again;
  for (const int64_t t : overuses) {
    if (t == overuses.front()) continue;
    again += " " + std::to_string(t);
    EXPECT_LT(t, drained) << "over-use after the queue drained at " << drained;
  }
  std::printf("over-use at %lld ms, the queue drained at %lld ms; over-use again at%s\n",
              static_cast<long long>(overuses.front()), static_cast<long long>(drained), again.c_str());
  for (const V1BweSample& s : run.samples) {
    if (s.timeMs >= overuses.front() - 300 && s.timeMs <= drained && s.state == 0) std::printf("  %s\n", SampleLine(s).c_str());
  }
}

// With room to spare, probing runs from 4 s after it was switched on: each probe starts
// after at least 401 ms of normal time, each clean one raises the next by 160 kbit/s, and
// no probe ever sends more than its rate allows for the time it has run.
TEST(V1BweLoop, AmpleCapacityProbesStepUpWithinTheirBudget) {
  const LoopRun run = SimulateV1Bwe("100000:30", 0, true);
  const std::vector<V1BweTrace::Probe>& probes = run.trace.probes;
  ASSERT_GE(probes.size(), 5u);
  EXPECT_GE(probes[0].startMs, 4000);
  EXPECT_EQ(probes[0].targetKbps, 200u);
  EXPECT_TRUE(run.trace.overuses.empty());
  for (size_t i = 0; i < probes.size(); ++i) {
    SCOPED_TRACE(i);
    const V1BweTrace::Probe& p = probes[i];
    EXPECT_GE(p.normalTimeAtStart, 401u);
    EXPECT_LE(p.worstOverBudget, 0);
    EXPECT_GT(p.bytes, 0u);
    if (p.endMs < 0) continue;  // still running at the end
    EXPECT_TRUE(p.clean);
    EXPECT_EQ(p.succTimes, i + 1);
    if (i + 1 < probes.size()) {
      EXPECT_EQ(probes[i + 1].targetKbps, p.targetKbps + 160);
    }
  }
}

// Receive-info reports lost at 20 % on the way back: the smoothed feedback loss reaches
// the NACK buffer's extra factor (11 or more), and from then on repeated resends carry an
// extra copy, which they never do when every report gets through. The estimate moves in
// integer steps (a tenth of the second's loss, rounded down, against a tenth of itself,
// rounded up), so at 20 % it wanders between about 4 and 13 and first reaches 11 after
// some 40 s of this run.
TEST(V1BweLoop, LostFeedbackReportsAddCopiesToRepeatedResends) {
  const LoopRun clean = SimulateV1Bwe("100000:60", 10, false, 0);
  const LoopRun lossy = SimulateV1Bwe("100000:60", 10, false, 20);
  for (const auto& r : clean.trace.resends) {
    EXPECT_LE(r.copies, r.round == 1 ? 1 : 3) << r.atMs;
    EXPECT_EQ(r.extraFactor, 0u);
  }
  std::string estimates;
  int64_t reached = -1;
  for (const auto& [t, value] : lossy.trace.fbLosses) {
    estimates += " " + std::to_string(value);
    if (reached < 0 && value >= 11) reached = t;
  }
  std::printf("feedback loss each second:%s\n", estimates.c_str());
  ASSERT_GT(reached, 0);
  int repeatedWithExtra = 0, fourCopies = 0;
  for (const auto& r : lossy.trace.resends) {
    if (r.round == 1) {
      EXPECT_EQ(r.copies, 1) << r.atMs;
      continue;
    }
    if (r.extraFactor < 11) {
      EXPECT_LE(r.copies, 3) << r.atMs;
      continue;
    }
    ++repeatedWithExtra;
    EXPECT_GE(r.copies, 3) << r.atMs;
    fourCopies += r.copies == 4;
  }
  std::printf("extra factor first %lld ms in; %d repeated resends with it, %d of them with 4 copies\n",
              static_cast<long long>(reached), repeatedWithExtra, fourCopies);
  EXPECT_GT(repeatedWithExtra, 0);
  EXPECT_GT(fourCopies, 0);
}

}  // namespace
