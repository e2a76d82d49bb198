#pragma once
// Groups packets by send time (a group spans a few ms of send time, or a burst that
// arrived back to back) and yields, for each completed group, its send-time, arrival-time
// and size differences to the group before. Detects a clock jump and reordering on the
// path and starts over. No lock: the delay-based estimator's owner serialises the calls.
#include <cstdint>

namespace bitrate_controller {

class InterArrival {
 public:
  // 5 ms of send time in units of 2^-26 s.
  static constexpr uint32_t kGroupLengthTicks = 335544;
  static constexpr double kTicksToMs = 1000.0 / (1 << 26);

  InterArrival(uint32_t groupLengthTicks, double ticksToMs, bool burstGrouping);

  // True when this packet completed a group whose deltas to the group before are valid.
  bool ComputeDeltas(uint32_t timestamp, int64_t arrivalTimeMs, int64_t systemTimeMs, uint64_t payloadBytes,
                     uint32_t* timestampDelta, int64_t* arrivalTimeDeltaMs, int* sizeDelta);
  void Reset();

 private:
  static constexpr int64_t kBurstDeltaThresholdMs = 5;
  static constexpr int64_t kArrivalTimeOffsetThresholdMs = 3000;
  static constexpr int kReorderedResetThreshold = 3;

  struct Group {
    int64_t size = 0;
    uint32_t firstTimestamp = 0;
    uint32_t timestamp = 0;
    int64_t completeTimeMs = -1;
    int64_t lastSystemTimeMs = 0;
  };

  bool NewGroup(uint32_t timestamp, int64_t arrivalTimeMs) const;
  bool BelongsToBurst(uint32_t timestamp, int64_t arrivalTimeMs) const;

  uint32_t m_groupLengthTicks;
  Group m_current;
  Group m_previous;
  double m_ticksToMs;
  bool m_burstGrouping;
  int m_consecutiveReordered = 0;
};

}  // namespace bitrate_controller
