#pragma once
// qostool ccsim: one first-generation video sender under the send-side congestion
// controller, through a bottleneck (capacity steps, a drop-tail queue, random loss,
// half the RTT each way) to a receiver that returns a transport-wide feedback every
// 100 ms and a state report every second, as the media sender and receive client do.
// Runs on the process clock frozen and stepped by hand (the clock hook), 1 ms a step,
// so a simulated minute passes in well under a second.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/qostool/SimLink.h"

namespace qostool {

struct CcSimOptions {
  std::vector<CcSimStep> capacity;
  uint32_t rttMs = 40;
  double lossPercent = 0;  // random loss on the path
  uint64_t seed = 1;
  int seconds = 0;  // 0: the sum of the steps, 60 s for a step without length
  // SetBweBitrates as the media sender calls it: (minimum, maximum, maximum).
  int32_t minBps = 30000;
  int32_t startBps = 10000000;
  int32_t maxBps = 10000000;
};

// One line of the trace, every 100 ms.
struct CcSimSample {
  int64_t timeMs = 0;
  uint32_t capacityKbps = 0;
  uint32_t targetBps = 0;     // what the controller last reported
  uint32_t ackedBps = 0;      // received by the receiver over the last 500 ms
  int detectorState = 0;      // 0 normal, 1 underusing, 2 overusing
  uint32_t lossBasedBps = 0;  // the bitrate controller's own bitrate
  int64_t queueDelayMs = 0;
  uint32_t reportedLossPercent = 0;  // of the last state report the sender received
};

// Runs the whole simulation, handing out every sample; false for options out of range.
bool RunCcSim(const CcSimOptions& options, const std::function<void(const CcSimSample&)>& onSample);

// The command: prints one line per sample; 0, or 1 for options out of range.
int RunCcSimCommand(const CcSimOptions& options, FILE* out);

}  // namespace qostool
