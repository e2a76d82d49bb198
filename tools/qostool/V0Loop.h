#pragma once
// qostool v0loop: a V0 video stream and an audio stream, each from a send client over a
// UDP session of the project's session manager through an impairment relay to a receive
// client in the same process, in real time. Video frames are those of an Annex-B file,
// cut at access-unit delimiters and sent at the frame rate; audio frames are numbered
// 20 ms frames. Once a second a line per stream tells the receiver's last State, the
// NACK packets it sent and the frames delivered.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/QosState.h"
#include "gantrel/framework/componentfactory.h"
#include "tests/support/ImpairmentRelay.h"
#include "tools/qostool/AnnexB.h"

namespace qostool {

struct V0LoopOptions {
  std::vector<AnnexBFrame> video;
  int fps = 25;
  uint32_t videoBitrate = 600000;  // what the send client is told the encoder makes
  uint32_t audioFrames = 0;
  bool nack = false;
  testsupport::ImpairmentConfig impairment;  // both ways, each stream with its own seed
  uint32_t drainMs = 1500;                   // after the last frame, for resends
};

struct V0LoopStreamResult {
  uint32_t sent = 0;
  std::vector<std::vector<uint8_t>> delivered;
  std::vector<QosState> states;  // every State the receiver wrote
  uint32_t nackPackets = 0;
  uint32_t sendFailures = 0;
  testsupport::ImpairmentStats forward;  // the relay toward the receiver
};

struct V0LoopResult {
  bool ok = false;
  std::string error;
  V0LoopStreamResult video, audio;
};

// The audio frame of this number (its first four bytes, little-endian).
std::vector<uint8_t> V0LoopAudioFrame(uint32_t number);
// Runs the loop; `line` gets the per-second lines (may be empty).
V0LoopResult RunV0Loop(IUnknown* framework, const V0LoopOptions& options,
                       const std::function<void(const std::string&)>& line);
// "loss=L burst=B fecloss=F rtt=R" of a State.
std::string DescribeState(const QosState& state);

}  // namespace qostool
