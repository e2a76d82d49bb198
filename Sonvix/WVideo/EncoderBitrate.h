#pragma once
// The bit rate an encoder record asks for, summed over its layers. Stateless.
#include <cstdint>

#include "Sonvix/WVideo/VideoDefs.h"

namespace WVideo {

// Every temporal layer of one spatial layer.
uint32_t LayerBitrate(const EncoderSvcInfo& svc, int layer);
// The first `layers` spatial layers (clamped to the record's capacity).
uint32_t TotalBitrate(const Video_Encoder_Param& param, int layers);
// The record's own spatial layer count.
uint32_t TotalBitrate(const Video_Encoder_Param& param);

}  // namespace WVideo
