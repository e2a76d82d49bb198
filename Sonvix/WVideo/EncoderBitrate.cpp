#include "Sonvix/WVideo/EncoderBitrate.h"

#include <algorithm>
#include <limits>

namespace WVideo {

namespace {

// The rates come from the caller's record: a sum past 32 bits stays at the top rather
// than wrapping to a small rate the encoder would be asked for.
uint32_t Saturated(uint64_t sum) { return uint32_t(std::min<uint64_t>(sum, std::numeric_limits<uint32_t>::max())); }

}  // namespace

uint32_t LayerBitrate(const EncoderSvcInfo& svc, int layer) {
  uint64_t total = 0;
  for (uint32_t t = 0; t < kMaxTemporalLayers; ++t) total += svc.nBitrate[layer][t];
  return Saturated(total);
}

uint32_t TotalBitrate(const Video_Encoder_Param& param, int layers) {
  layers = std::clamp(layers, 0, int(kMaxSpatialLayers));
  uint64_t total = 0;
  for (int i = 0; i < layers; ++i) total += LayerBitrate(param.svc, i);
  return Saturated(total);
}

uint32_t TotalBitrate(const Video_Encoder_Param& param) { return TotalBitrate(param, param.nSpatialLayers); }

}  // namespace WVideo
