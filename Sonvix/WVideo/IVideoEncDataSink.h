#pragma once
// The receiver of a local stream's encoded pictures: the video device fans them out to
// the media senders. Called on the encoder thread, on an asynchronous encoder's thread,
// or on the processor thread for camera-coded pictures. The record and its layer data
// are valid only during the call.
#include <cstdint>

#include "third/VCodecWrapper/VCodecWrapper.h"

struct VideoEncLayerParam;

class IVideoEncDataSink {
 public:
  virtual void OnVideoEncFrame(const VideoEncodedFrame* frame) = 0;
  // Bits per second each.
  virtual void OnEncBitrateRange(uint32_t minimum, uint32_t maximum, uint32_t current) = 0;
  virtual void OnEncParamChanged(const VideoEncLayerParam* param, int32_t restricted) = 0;

 protected:
  ~IVideoEncDataSink() = default;
};
