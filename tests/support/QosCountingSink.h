#pragma once
// A QoS packet sink that counts the bytes written to it, as a socket send would take
// them: fuzz targets use what a client produced, relay tests and benchmarks see how much
// went out.
#include <cstdint>

#include "Sonvix/avqostransfer/AVQosPacketSink.h"

class QosCountingSink final : public AVQosPacketSink {
 public:
  virtual ~QosCountingSink() = default;
  uint64_t bytes = 0;
  HRESULT OnQosData(const uint8_t*, uint32_t length, uint32_t, uint32_t) override {
    bytes += length;
    return S_OK;
  }
  HRESULT OnDataUnit(int32_t, const uint8_t*, uint32_t length, uint32_t, uint32_t) override {
    bytes += length;
    return S_OK;
  }
  HRESULT OnRelaySample(int32_t, const uint8_t*, uint32_t length, bool, uint32_t, uint32_t) override {
    bytes += length;
    return S_OK;
  }
};
