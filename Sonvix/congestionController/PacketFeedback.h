#pragma once
// What the sender knows about one packet once a transport-wide feedback mentions it:
// when it was added and sent, when it arrived (in the sender's time base) and its
// size, with the probe cluster it belonged to.
#include <cstdint>

namespace bitrate_controller {

struct PacketFeedbackEntry {
  int64_t creationTimeMs = -1;
  int64_t arrivalTimeMs = -1;  // -1: not received
  int64_t sendTimeMs = -1;     // -1: not sent
  uint16_t sequence = 0;
  int64_t longSequence = 0;
  uint64_t payloadSize = 0;
  uint16_t localNetId = 0;  // path identifiers, always 0 here
  uint16_t remoteNetId = 0;
  int probeClusterId = -1;  // -1: not a probe
  int minProbes = 0;
  int minBytes = 0;
};

}  // namespace bitrate_controller
