#pragma once
// One end of the VNC message layer for tests and benchmarks: every notice from the peer
// is ignored and what the processor sends is kept, packet by packet.
#include <cstdint>
#include <vector>

#include "Sonvix/WVncMP/VncMPMsgProcessor.h"

namespace testsupport {

struct VncMsgRecorder : vncmp::IVncMPMsgReader, vncmp::IVncMPMsgWriter {
  std::vector<std::vector<uint8_t>> sent;
  int keyFrames = 0;
  int firstDrawn = 0;
  // What the key-frame and first-frame notices answer.
  bool frameAnswer = true;

  void OnHostLoginRep(const uint8_t*, uint32_t, uint16_t, uint8_t) override {}
  void OnHostBye(const uint8_t*, uint32_t) override {}
  void OnViewLoginRep(const uint8_t*, uint32_t, uint32_t, uint16_t) override {}
  void OnViewBye(const uint8_t*, uint32_t, uint32_t) override {}
  bool OnVncData(const uint8_t*, uint32_t) override { return true; }
  void OnFeedBack(uint16_t, uint16_t, uint16_t, uint16_t) override {}
  int32_t SendData(const uint8_t* data, uint32_t length) override {
    sent.emplace_back(data, data + length);
    return 0;
  }
  bool OnKeyFrameArrived() override { return ++keyFrames, frameAnswer; }
  bool OnFirstFrameDrawn() override { return ++firstDrawn, frameAnswer; }
};

}  // namespace testsupport
