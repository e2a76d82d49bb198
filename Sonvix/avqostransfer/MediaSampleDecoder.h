#pragma once
// What a relay gives its local receivers: the relayed stream decoded and reassembled
// into samples, handed to a sink. Units are decoded only while a sink is set.
// No lock: the relay calls it under its server lock.
#include <cstdint>

#include "Sonvix/avqostransfer/CFramePacker.h"
#include "Sonvix/avqostransfer/WFecDecoder.h"

namespace avqos_transfer {

class MediaSampleDecoder : public IFecDecoderCallback, public IFrameUnPackCallback {
 public:
  explicit MediaSampleDecoder(int32_t mediaType);
  ~MediaSampleDecoder() override = default;

  void SetSink(IFrameUnPackCallback* sink) { m_sink = sink; }
  IFrameUnPackCallback* Sink() const { return m_sink; }
  void SetNackEnabled(bool enabled);
  void WriteUnit(uint8_t k, uint8_t r, const uint8_t* items, uint32_t count, uint32_t itemLength, uint32_t now);
  void Reset();

  void OnFecFrame(const uint8_t* data, int framelen, int group, int index) override;
  void OnUnpackedFrame(bool keyFrame, const uint8_t* data, uint32_t length) override;

 private:
  WFecDecoder m_decoder;
  CFrameUnPacket m_unpacker;
  IFrameUnPackCallback* m_sink = nullptr;
  int32_t m_mediaType;
};

}  // namespace avqos_transfer
