#pragma once
// A QoS packet sink that counts the bytes a client writes, so the fuzz targets use what
// the client produced.
#include <cstdint>

#include "Sonvix/avqostransfer/AVQosPacketSink.h"

class QosCountingSink final : public AVQosPacketSink {
 public:
  virtual ~QosCountingSink() = default;
  uint32_t bytes = 0;
  HRESULT OnQosData(const uint8_t*, uint32_t length, uint32_t, uint32_t) override {
    bytes += length;
    return S_OK;
  }
  HRESULT OnDataUnit(int32_t, const uint8_t*, uint32_t length, uint32_t, uint32_t) override {
    bytes += length;
    return S_OK;
  }
};
