#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/qostool/CcSim.h"

namespace {

using qostool::CcSimOptions;
using qostool::CcSimSample;

std::vector<CcSimSample> Simulate(const CcSimOptions& options) {
  std::vector<CcSimSample> trace;
  EXPECT_TRUE(qostool::RunCcSim(options, [&trace](const CcSimSample& s) { trace.push_back(s); }));
  return trace;
}

std::string Trace(const std::vector<CcSimSample>& trace, int64_t fromMs, int64_t toMs) {
  std::string text;
  for (const CcSimSample& s : trace) {
    if (s.timeMs < fromMs || s.timeMs > toMs || s.timeMs % 500 != 0) continue;
    text += std::to_string(s.timeMs) + " cap " + std::to_string(s.capacityKbps) + " target " +
            std::to_string(s.targetBps / 1000) + " acked " + std::to_string(s.ackedBps / 1000) + " state " +
            std::to_string(s.detectorState) + " loss-based " + std::to_string(s.lossBasedBps / 1000) + " queue " +
            std::to_string(s.queueDelayMs) + " loss " + std::to_string(s.reportedLossPercent) + "\n";
  }
  return text;
}

// The first time in [fromMs, toMs] from which on `holds` is true up to toMs; -1 if never.
template <typename Pred>
int64_t HoldsFrom(const std::vector<CcSimSample>& trace, int64_t fromMs, int64_t toMs, Pred holds) {
  int64_t since = -1;
  for (const CcSimSample& s : trace) {
    if (s.timeMs < fromMs || s.timeMs > toMs) continue;
    if (!holds(s)) {
      since = -1;
    } else if (since == -1) {
      since = s.timeMs;
    }
  }
  return since;
}

// The first time in [fromMs, toMs] at which `holds` is true; -1 if never.
template <typename Pred>
int64_t FirstAt(const std::vector<CcSimSample>& trace, int64_t fromMs, int64_t toMs, Pred holds) {
  for (const CcSimSample& s : trace) {
    if (s.timeMs >= fromMs && s.timeMs <= toMs && holds(s)) return s.timeMs;
  }
  return -1;
}

// 2,000 kbit/s for 40 s, 800 for 30 s, 2,000 again for 40 s. The bounds hold unscaled
// at every RTT of the table.
TEST(CcClosedLoop, FollowsTheCapacityAtEveryRtt) {
  for (const uint32_t rttMs : {40u, 20u, 300u}) {
    SCOPED_TRACE("rtt " + std::to_string(rttMs));
    CcSimOptions options;
    ASSERT_TRUE(qostool::ParseCcSimCapacity("2000:40,800:30,2000:40", &options.capacity));
    options.rttMs = rttMs;
    options.seed = 7;
    const auto trace = Simulate(options);

    // Settles between 70 % and 110 % of the capacity within 20 s, with the queue below
    // 200 ms from then on.
    const int64_t settled = HoldsFrom(trace, 0, 40000, [](const CcSimSample& s) {
      return s.targetBps >= 1400000 && s.targetBps <= 2200000;
    });
    EXPECT_TRUE(settled != -1 && settled <= 20000) << "settled at " << settled << "\n" << Trace(trace, 0, 40000);
    const int64_t queueLow = HoldsFrom(trace, settled, 40000, [](const CcSimSample& s) { return s.queueDelayMs < 200; });
    EXPECT_EQ(queueLow, settled) << Trace(trace, settled, 40000);

    const int64_t down = FirstAt(trace, 40000, 70000, [](const CcSimSample& s) { return s.targetBps < 800000; });
    EXPECT_TRUE(down != -1 && down <= 42000) << "below 800 at " << down << "\n" << Trace(trace, 39000, 50000);

    const int64_t up = FirstAt(trace, 70000, 110000, [](const CcSimSample& s) { return s.targetBps > 1500000; });
    EXPECT_TRUE(up != -1 && up <= 100000) << "above 1,500 at " << up << "\n" << Trace(trace, 70000, 110000);
  }
}

// Ample capacity, so only the receiver's loss reports (one a second, the loss the
// receiver counted) move the loss-based bitrate: each report with 6 % or more cuts it by
// half the loss, 2 % to 5 % hold it, 0 % and 1 % raise it by 8 % and 1,000 bit/s.
TEST(CcClosedLoop, LossBasedBitrateFollowsEveryLossReport) {
  struct Case {
    double loss;
    int wantRises, wantHolds, wantFalls;  // at least this many reports of each kind
    double lowRatio, highRatio;           // loss-based at 12 s / at the start
  } cases[] = {
      {1, 5, 0, 0, 1.5, 10.0},  // a loss-free first report jumps to the cap at once
      {4, 0, 4, 0, 0.8, 1.6},
      {10, 0, 0, 5, 0.5, 0.8},
      {20, 0, 0, 8, 0.3, 0.55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("loss " + std::to_string(c.loss));
    CcSimOptions options;
    ASSERT_TRUE(qostool::ParseCcSimCapacity("100000:13", &options.capacity));
    options.lossPercent = c.loss;
    options.startBps = 1000000;
    options.seed = 3;
    const auto trace = Simulate(options);
    // Reports are sent every second and arrive 20 ms later: compare the samples of the
    // second before and 100 ms after; from 3 s on, past the start phase.
    int rises = 0, holds = 0, falls = 0;
    uint32_t atTwelve = 0;
    for (size_t i = 0; i + 1 < trace.size(); ++i) {
      const CcSimSample& before = trace[i];
      const CcSimSample& after = trace[i + 1];
      if (before.timeMs == 12000) atTwelve = before.lossBasedBps;
      if (before.timeMs < 3000 || before.timeMs % 1000 != 0) continue;
      const uint32_t loss = after.reportedLossPercent;
      uint32_t want = before.lossBasedBps;
      if (loss >= 6) {
        want = static_cast<uint32_t>((1 - 0.5 * loss / 100.0) * before.lossBasedBps);
        ++falls;
      } else if (loss <= 1) {
        // The media sender's remb of 10,000 kbit/s caps the climb.
        want = std::min<uint32_t>(static_cast<uint32_t>(before.lossBasedBps * 1.08 + 0.5) + 1000, 10000000);
        ++rises;
      } else {
        ++holds;
      }
      EXPECT_EQ(after.lossBasedBps, want) << "report at " << before.timeMs << " with " << loss << " %";
    }
    EXPECT_GE(rises, c.wantRises);
    EXPECT_GE(holds, c.wantHolds);
    EXPECT_GE(falls, c.wantFalls);
    const double ratio = atTwelve / 1e6;
    EXPECT_GE(ratio, c.lowRatio) << Trace(trace, 0, 13000);
    EXPECT_LE(ratio, c.highRatio) << Trace(trace, 0, 13000);
  }
}

}  // namespace
