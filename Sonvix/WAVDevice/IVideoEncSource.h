#pragma once
// The encoded side of a local video stream: the media sender of the stream adds itself
// as a sink and drives the encoder through it. Slot order is the declaration order.
#include <cstdint>

#include "Sonvix/WVideo/IVideoEncDataSink.h"
#include "gantrel/framework/frameunknown.h"

// 3B60AB03-3C06-4C97-9D72-E46B0EFEBFA7
inline constexpr IID IID_IVideoEncSource = {
    0x3B60AB03, 0x3C06, 0x4C97, {0x9D, 0x72, 0xE4, 0x6B, 0x0E, 0xFE, 0xBF, 0xA7}};

class IVideoEncSource : public IUnknown {
 public:
  struct WndSize {
    uint16_t width;
    uint16_t height;
    uint32_t count;
  };
  // While false, encoded pictures are not forwarded to the sinks.
  virtual HRESULT EnableEncDataOutput(bool enable) = 0;
  // A null array or a zero count is ignored.
  virtual HRESULT AdjustVideoParamByWndSize(const WndSize* sizes, uint32_t count) = 0;
  virtual HRESULT SetV0NetBitRate(uint32_t bitrate) = 0;
  virtual HRESULT ForceEncodeVideoKeyFrame() = 0;
  // Adds the sink once, then reports the bitrate range and the current parameters to
  // the sinks.
  virtual HRESULT AddEncDataSink(IVideoEncDataSink* sink, uint64_t context, int32_t svcMode) = 0;
  virtual HRESULT RemoveEncDataSink(IVideoEncDataSink* sink) = 0;
  virtual HRESULT SetV1NetBitrate(uint32_t bitrate, uint32_t second) = 0;
  virtual HRESULT AdjustSpatialLayer() = 0;

 protected:
  ~IVideoEncSource() = default;
};
