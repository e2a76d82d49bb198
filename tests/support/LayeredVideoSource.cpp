#include "tests/support/LayeredVideoSource.h"

#include <wels/codec_api.h>

#include <cstring>

namespace corvatest {

LayeredVideoSource::LayeredVideoSource() = default;
LayeredVideoSource::~LayeredVideoSource() { Stop(); }

bool LayeredVideoSource::Open(const Options& options) {
  Stop();
  m_options = options;
  m_picture = 0;
  m_yuv.assign(static_cast<size_t>(options.width) * options.height * 3 / 2, 0);
  return Start();
}

bool LayeredVideoSource::Start() {
  if (WelsCreateSVCEncoder(&m_encoder) != 0 || m_encoder == nullptr) {
    m_error = "WelsCreateSVCEncoder failed";
    m_encoder = nullptr;
    return false;
  }
  int trace = WELS_LOG_QUIET;
  m_encoder->SetOption(ENCODER_OPTION_TRACE_LEVEL, &trace);
  SEncParamExt param;
  m_encoder->GetDefaultParams(&param);
  const int layers = SpatialLayers();
  param.iUsageType = CAMERA_VIDEO_REAL_TIME;
  param.fMaxFrameRate = static_cast<float>(m_options.fps);
  param.iPicWidth = m_options.width >> (2 - layers);
  param.iPicHeight = m_options.height >> (2 - layers);
  param.iRCMode = RC_BITRATE_MODE;
  param.bEnableFrameSkip = false;
  param.iTemporalLayerNum = 3;
  param.iSpatialLayerNum = layers;
  param.bSimulcastAVC = true;
  param.uiIntraPeriod = static_cast<unsigned>(m_options.fps * m_options.keyIntervalMs / 1000);
  param.iMultipleThreadIdc = 1;
  param.iTargetBitrate = 0;
  for (int i = 0; i < layers; ++i) {
    SSpatialLayerConfig& layer = param.sSpatialLayers[i];
    layer.iVideoWidth = m_options.width >> (1 - i);
    layer.iVideoHeight = m_options.height >> (1 - i);
    layer.fFrameRate = static_cast<float>(m_options.fps);
    layer.iSpatialBitrate = (i == 0 ? m_options.baseKbps : m_options.topKbps) * 1000;
    layer.iMaxSpatialBitrate = UNSPECIFIED_BIT_RATE;
    layer.sSliceArgument.uiSliceMode = SM_SINGLE_SLICE;
    param.iTargetBitrate += layer.iSpatialBitrate;
  }
  param.iMaxBitrate = UNSPECIFIED_BIT_RATE;
  if (m_encoder->InitializeExt(&param) != 0) {
    m_error = "InitializeExt failed";
    Stop();
    return false;
  }
  int format = videoFormatI420;
  m_encoder->SetOption(ENCODER_OPTION_DATAFORMAT, &format);
  return true;
}

void LayeredVideoSource::Stop() {
  if (m_encoder == nullptr) return;
  m_encoder->Uninitialize();
  WelsDestroySVCEncoder(m_encoder);
  m_encoder = nullptr;
}

bool LayeredVideoSource::SetTopLayer(bool enabled) {
  if (enabled == m_topEnabled) return true;
  Stop();
  m_topEnabled = enabled;
  return Start();
}

void LayeredVideoSource::Paint(uint32_t picture) {
  const int w = m_options.width >> (2 - SpatialLayers()), h = m_options.height >> (2 - SpatialLayers());
  uint8_t* y = m_yuv.data();
  // A diagonal gradient moving one pixel a picture, with a bright square crossing it.
  const int boxX = static_cast<int>(picture * 3) % w, boxY = static_cast<int>(picture * 2) % h;
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      const bool inBox = col >= boxX && col < boxX + w / 6 && row >= boxY && row < boxY + h / 6;
      y[row * w + col] = inBox ? 235 : static_cast<uint8_t>(16 + (row + col + picture) % 200);
    }
  }
  if (m_options.noise > 0) {
    uint32_t state = picture * 2654435761u + 1;
    for (int i = 0; i < w * h; ++i) {
      state = state * 1664525u + 1013904223u;
      const int value = y[i] + static_cast<int>((state >> 24) % static_cast<uint32_t>(m_options.noise));
      y[i] = static_cast<uint8_t>(value > 235 ? 235 : value);
    }
  }
  uint8_t* u = y + w * h;
  uint8_t* v = u + (w / 2) * (h / 2);
  for (int i = 0; i < (w / 2) * (h / 2); ++i) {
    u[i] = static_cast<uint8_t>(128 + (i + picture) % 32);
    v[i] = static_cast<uint8_t>(128 - (i / 7 + picture) % 32);
  }
}

bool LayeredVideoSource::Next(std::vector<LayerFrame>* frames) {
  frames->clear();
  if (m_encoder == nullptr) return false;
  const uint32_t picture = m_picture++;
  Paint(picture);
  const int w = m_options.width >> (2 - SpatialLayers()), h = m_options.height >> (2 - SpatialLayers());
  SSourcePicture source;
  std::memset(&source, 0, sizeof(source));
  source.iColorFormat = videoFormatI420;
  source.iPicWidth = w;
  source.iPicHeight = h;
  source.iStride[0] = w;
  source.iStride[1] = source.iStride[2] = w / 2;
  source.pData[0] = m_yuv.data();
  source.pData[1] = source.pData[0] + w * h;
  source.pData[2] = source.pData[1] + (w / 2) * (h / 2);
  source.uiTimeStamp = static_cast<long long>(picture) * 1000 / m_options.fps;
  SFrameBSInfo info;
  std::memset(&info, 0, sizeof(info));
  if (m_encoder->EncodeFrame(&source, &info) != cmResultSuccess) {
    m_error = "EncodeFrame failed";
    return false;
  }
  if (info.eFrameType == videoFrameTypeSkip) return true;
  const bool key = info.eFrameType == videoFrameTypeIDR;
  for (int i = 0; i < info.iLayerNum; ++i) {
    const SLayerBSInfo& layer = info.sLayerInfo[i];
    size_t bytes = 0;
    for (int n = 0; n < layer.iNalCount; ++n) bytes += static_cast<size_t>(layer.pNalLengthInByte[n]);
    LayerFrame* frame = nullptr;
    for (LayerFrame& existing : *frames) {
      if (existing.sid == layer.uiSpatialId) frame = &existing;
    }
    if (frame == nullptr) {
      frames->push_back(LayerFrame{layer.uiSpatialId, layer.uiTemporalId, key, picture, {}});
      frame = &frames->back();
    }
    if (layer.uiLayerType == VIDEO_CODING_LAYER) frame->tid = layer.uiTemporalId;
    frame->bytes.insert(frame->bytes.end(), layer.pBsBuf, layer.pBsBuf + bytes);
  }
  return true;
}

}  // namespace corvatest
