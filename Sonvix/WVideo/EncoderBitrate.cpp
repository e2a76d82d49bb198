#include "Sonvix/WVideo/EncoderBitrate.h"

#include <algorithm>

namespace WVideo {

uint32_t LayerBitrate(const EncoderSvcInfo& svc, int layer) {
  uint32_t total = 0;
  for (uint32_t t = 0; t < kMaxTemporalLayers; ++t) total += svc.nBitrate[layer][t];
  return total;
}

uint32_t TotalBitrate(const Video_Encoder_Param& param, int layers) {
  layers = std::clamp(layers, 0, int(kMaxSpatialLayers));
  uint32_t total = 0;
  for (int i = 0; i < layers; ++i) total += LayerBitrate(param.svc, i);
  return total;
}

uint32_t TotalBitrate(const Video_Encoder_Param& param) { return TotalBitrate(param, param.nSpatialLayers); }

}  // namespace WVideo
