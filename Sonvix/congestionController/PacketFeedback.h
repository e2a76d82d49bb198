#pragma once
// One sent packet as the send history knows it and as a transport-wide feedback reports
// it back: the record the throughput and delay estimators read.
#include <cstdint>

namespace bitrate_controller {

struct PacketFeedbackEntry {
  static constexpr int64_t kNotReceived = -1;
  static constexpr int64_t kNoSendTime = -1;
  static constexpr int kNotAProbe = -1;

  int64_t creationTimeMs = -1;  // when the packet was added
  int64_t arrivalTimeMs = kNotReceived;  // in the local time base
  int64_t sendTimeMs = kNoSendTime;
  uint16_t sequenceNumber = 0;  // transport-wide
  int64_t longSequenceNumber = 0;  // unwrapped
  uint64_t payloadSize = 0;  // bytes
  uint16_t localNetId = 0;  // path identifiers; always 0 here
  uint16_t remoteNetId = 0;
  int probeClusterId = kNotAProbe;
  int probeClusterMinProbes = 0;
  int probeClusterMinBytes = 0;
};

}  // namespace bitrate_controller
