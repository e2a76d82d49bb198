#pragma once
// A message callback that only carries packets: what a simulation, a tool or a fuzz
// harness wires a client to. The relay, RTT-message, buffer and protocol events are
// answered as "nothing to do".
#include "Sonvix/avqostransfer/IAVQos.h"

class AVQosPacketSink : public IAVQosMsgCallback {
 public:
  HRESULT OnP2pRttMsg(const char*, uint32_t, uint16_t, uint8_t, const uint16_t*, uint32_t, const char*,
                      uint8_t) override {
    return S_OK;
  }
  HRESULT OnRelaySample(int32_t, const uint8_t*, uint32_t, bool, uint32_t, uint32_t) override { return E_NOTIMPL; }
  uint32_t GetPacketHeadroom() override { return 0; }
  bool UsePacedSend() override { return false; }
  MediaSenderPacketBuffer* GetDataUnitBuffer() override { return nullptr; }
  void SendDataUnitBuffer(MediaSenderPacketBuffer*) override {}
  void OnMediaProtocolVersionChange(int32_t) override {}
  void OnTemporalSvcChanged(int32_t) override {}

 protected:
  ~AVQosPacketSink() = default;
};
