#pragma once
// What the loop harnesses put at the ends of a QoS stream: a receiver that keeps every
// sample it is given, and a sending pipeline that nothing the send client reports changes.
#include <cstdint>
#include <vector>

#include "Sonvix/avqostransfer/CAVQosClientR.h"
#include "Sonvix/avqostransfer/CAVQosClientS.h"

namespace qostool {

class DeliveredSamples final : public IAVQosSampleCallback {
 public:
  virtual ~DeliveredSamples() = default;
  // The send client's priming units reach an audio receiver as 1-byte samples; they are
  // no audio frames.
  void OnAudioSample(const uint8_t* data, uint32_t length, uint32_t, uint32_t) override {
    if (length > 1) samples.emplace_back(data, data + length);
  }
  void OnVideoSample(const uint8_t* data, uint32_t length, uint32_t, uint32_t) override {
    samples.emplace_back(data, data + length);
  }
  std::vector<std::vector<uint8_t>> samples;
};

class SilentSenderEvents final : public IAVQosClientSCallback {
 public:
  virtual ~SilentSenderEvents() = default;
  HRESULT OnQosState(const QosState*, uint32_t, uint32_t) override { return S_OK; }
  HRESULT OnVideoWndSize(uint16_t, uint16_t) override { return S_OK; }
  HRESULT OnTransportFeedback(const uint8_t*, uint32_t) override { return S_OK; }
  void OnKeyframeRequest(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnVideoWndSizeV1(const void*, uint32_t) override {}
  bool OnV1NetBitrate(int32_t, int32_t) override { return false; }
  void OnV1BWOveruse() override {}
};

}  // namespace qostool
