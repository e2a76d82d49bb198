/*
 * Keeps two packet groups, the open one and the one completed before it. ComputeDeltas adds a
 * packet to the open group or closes that group, and closing compares the two, so the first result
 * comes when a third group starts. The outputs count only when it returns true; a rejected
 * comparison may already have written some of them.
 */
#include "Sonvix/congestionController/InterArrival.h"

#include <cmath>

#include "Sonvix/congestionController/CcLog.h"

namespace bitrate_controller {

namespace {

// 32-bit serial order; exactly half the range counts as newer for the smaller value.
bool IsNewerTimestamp(uint32_t timestamp, uint32_t previous) {
  // Unsigned subtraction carries the order across the wrap: 5 is newer than 0xFFFFFFFB, by 10
  // ticks.
  const uint32_t diff = timestamp - previous;
  if (diff == 0x80000000u) return timestamp < previous;
  return diff != 0 && diff < 0x80000000u;
}

}  // namespace

InterArrival::InterArrival(uint32_t groupLengthTicks, double ticksToMs, bool burstGrouping)
    : m_groupLengthTicks(groupLengthTicks), m_ticksToMs(ticksToMs), m_burstGrouping(burstGrouping) {}

void InterArrival::Reset() {
  m_current = Group();
  m_previous = Group();
  m_consecutiveReordered = 0;
}

bool InterArrival::BelongsToBurst(uint32_t timestamp, int64_t arrivalTimeMs) const {
  if (!m_burstGrouping) return false;
  const uint32_t timestampDelta = timestamp - m_current.timestamp;
  const auto timestampDeltaMs = static_cast<int64_t>(std::llround(m_ticksToMs * timestampDelta));
  if (timestampDeltaMs == 0) return true;
  const int64_t arrivalDeltaMs = arrivalTimeMs - m_current.completeTimeMs;
  // Packets sent 10 ms apart but arriving 3 ms apart were queued and released together, so they
  // count as one burst.
  return arrivalDeltaMs <= kBurstDeltaThresholdMs && arrivalDeltaMs - timestampDeltaMs < 0;
}

bool InterArrival::NewGroup(uint32_t timestamp, int64_t arrivalTimeMs) const {
  if (BelongsToBurst(timestamp, arrivalTimeMs)) return false;
  // Measured from the group's first packet, not its latest, so a steady stream cannot extend a
  // group endlessly.
  return timestamp - m_current.firstTimestamp > m_groupLengthTicks;
}

bool InterArrival::ComputeDeltas(uint32_t timestamp, int64_t arrivalTimeMs, int64_t systemTimeMs,
                                 uint64_t payloadBytes, uint32_t* timestampDelta, int64_t* arrivalTimeDeltaMs,
                                 int* sizeDelta) {
  bool computed = false;
  if (m_current.completeTimeMs == -1) {
    m_current.firstTimestamp = timestamp;
    m_current.timestamp = timestamp;
  } else if (static_cast<int32_t>(timestamp - m_current.firstTimestamp) < 0) {
    // Sent before the open group began: the packet is ignored and both groups stay as they are.
    return false;
  } else if (!NewGroup(timestamp, arrivalTimeMs)) {
    if (IsNewerTimestamp(timestamp, m_current.timestamp)) m_current.timestamp = timestamp;
  } else {
    if (m_previous.completeTimeMs != -1) {
      *timestampDelta = m_current.timestamp - m_previous.timestamp;
      *arrivalTimeDeltaMs = m_current.completeTimeMs - m_previous.completeTimeMs;
      const int64_t systemTimeDeltaMs = m_current.lastSystemTimeMs - m_previous.lastSystemTimeMs;
      // Arrival time ran at least 3 s ahead of system time, so the two groups are not comparable.
      // This packet is dropped as well, and the next one opens the first group.
      if (*arrivalTimeDeltaMs - systemTimeDeltaMs >= kArrivalTimeOffsetThresholdMs) {
        CC_LOG(CC_LOG_WARNING, "The arrival time clock offset has changed (diff = %dms), resetting.",
              static_cast<int>(*arrivalTimeDeltaMs - systemTimeDeltaMs));
        Reset();
        return false;
      }
      if (*arrivalTimeDeltaMs < 0) {
        // The groups stay unchanged, so the next packet repeats the comparison; the third failure
        // without a valid delta between clears everything.
        if (++m_consecutiveReordered >= kReorderedResetThreshold) {
          CC_LOG(CC_LOG_WARNING,
                "Packets are being reordered on the path from the socket to the bandwidth estimator. "
                "Ignoring this packet for bandwidth estimation, resetting.");
          Reset();
        }
        return false;
      }
      m_consecutiveReordered = 0;
      *sizeDelta = static_cast<int>(m_current.size - m_previous.size);
      computed = true;
    }
    m_previous = m_current;
    m_current = Group();
    m_current.firstTimestamp = timestamp;
    m_current.timestamp = timestamp;
  }
  m_current.size += static_cast<int64_t>(payloadBytes);
  // The latest accepted packet sets the group's completion time, even if it was sent earlier than
  // others in the group.
  m_current.completeTimeMs = arrivalTimeMs;
  m_current.lastSystemTimeMs = systemTimeMs;
  return computed;
}

}  // namespace bitrate_controller
