#pragma once
// qostool v1bwe: one layered-video sender under the bandwidth estimator, through a
// bottleneck (capacity steps, a drop-tail queue, random loss, half the RTT each way) to
// a receiver that asks for lost segments and sends a 30-byte receive-info report every
// 100 ms. The sender keeps its segments for resends and probes; over-use drops its top
// temporal layer and switches probing on, and a probe that finds room for the whole
// stream restores the layer. Runs on the frozen process clock, 1 ms a step.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "tools/qostool/SimLink.h"

namespace qostool {

struct V1BweSimOptions {
  std::vector<CcSimStep> capacity;
  uint32_t rttMs = 40;
  double lossPercent = 0;  // random loss of media on the path
  bool probe = false;      // probing on from the start
  uint64_t seed = 1;
  int seconds = 0;  // 0: the sum of the steps, 60 s for a step without length
  // All three temporal layers; the top one carries half of it.
  uint32_t streamKbps = 1600;
  // Receive-info reports lost on the way back.
  double feedbackLossPercent = 0;
};

// One line of the trace, every 100 ms.
struct V1BweSample {
  int64_t timeMs = 0;
  uint32_t capacityKbps = 0;
  uint32_t state = 0;
  uint32_t status[4] = {};  // byte ratio, RTT, loss, feedback delay of the newest report
  uint32_t sendKbps = 0;
  uint32_t probeKbps = 0;  // the active probe's target, 0 without one
  uint32_t resends = 0;    // copies written in the last 100 ms
  uint32_t requests = 0;   // sequences asked for in the last 100 ms
  uint32_t temporalLayers = 0;
  int64_t queueMs = 0;
  uint32_t fbLoss = 0;
};

// What the closed-loop checks look at, over the whole run.
struct V1BweTrace {
  struct Segment {
    int64_t dueMs = 0;      // when the original would have arrived
    bool lost = false;      // the original was dropped
    int64_t arrivedMs = -1; // first arrival
    int requested = 0;      // times the receiver asked for it
    int resendRounds = 0;
    bool firstResendLost = false;
  };
  struct Probe {
    int64_t startMs = 0;
    int64_t endMs = -1;
    uint32_t targetKbps = 0;
    uint32_t normalTimeAtStart = 0;
    uint64_t bytes = 0;
    int64_t worstOverBudget = 0;  // bytes beyond target × time since start, at worst
    bool clean = false;
    uint32_t resultKbps = 0;
    uint32_t succTimes = 0;
  };
  struct Resend {
    int64_t atMs;
    int round;  // 1 for the first resend of a segment
    int copies;
    uint32_t extraFactor;
  };
  std::vector<Segment> segments;  // by media segment number
  std::vector<int64_t> overuses;
  std::vector<int64_t> layerDrops;
  std::vector<int64_t> layerRestores;
  std::vector<Probe> probes;
  std::vector<Resend> resends;
  std::vector<std::pair<int64_t, uint32_t>> fbLosses;
};

// Runs the whole simulation, handing out every sample; false for options out of range.
bool RunV1BweSim(const V1BweSimOptions& options, const std::function<void(const V1BweSample&)>& onSample,
                 V1BweTrace* trace);

// The command: prints one line per sample; 0, or 1 for options out of range.
int RunV1BweCommand(const V1BweSimOptions& options, FILE* out);

}  // namespace qostool
