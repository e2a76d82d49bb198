#pragma once
// The first-generation relay end to end: a V0 video send client (the frames of an
// Annex-B file) and an audio send client feed one relay over UDP sessions of the
// project's session manager; the relay forwards to several V0 receive clients, each
// over sessions of its own through an impairment relay with its own loss. Every party
// runs in this process, in real time; the relays' 10 ms tick and the receivers' run on
// one thread, as the QoS manager's would.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/QosState.h"
#include "gantrel/framework/componentfactory.h"
#include "tools/qostool/AnnexB.h"

namespace qostool {

struct RelayLoopOptions {
  std::vector<AnnexBFrame> video;
  int fps = 25;
  uint32_t videoBitrate = 600000;
  uint32_t audioFrames = 0;
  std::vector<double> receiverLoss;  // one receiver per entry, loss both ways on its path
  uint32_t delayMs = 10;             // on every receiver's path
  uint64_t seed = 5;
  uint32_t drainMs = 2000;
};

// An upstream State and what the relay held about its receivers just before the step
// that wrote it (those with a State not yet summed up).
struct RelayUpstreamState {
  QosState state;
  std::vector<QosState> fresh;  // receivers' last States (flags: the relay's verdict)
};

struct RelayReceiverStream {
  std::vector<std::vector<uint8_t>> delivered;
  uint32_t nackPackets = 0;      // NACK packets the receive client wrote
  uint32_t resentFrames = 0;     // frames the relay resent from its store to it
  int firstR = 0, lastR = 0, maxR = 0;
  std::vector<QosState> states;  // every State the receive client wrote
};

struct RelayLoopResult {
  bool ok = false;
  std::string error;
  uint32_t sent[2] = {0, 0};  // video, audio
  std::vector<RelayReceiverStream> receivers[2];
  std::vector<RelayUpstreamState> upstream[2];
  uint32_t upstreamNacks[2] = {0, 0};
};

RelayLoopResult RunRelayLoop(IUnknown* framework, const RelayLoopOptions& options);

}  // namespace qostool
