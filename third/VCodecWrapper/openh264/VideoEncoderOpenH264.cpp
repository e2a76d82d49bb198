/*
 * Turns raw I420 frames into H.264 with one OpenH264 encoder that codes all spatial layers of a
 * picture together. Open copies the format and parameters, creates the encoder and initialises it;
 * Encode wraps the caller's buffer without copying and gathers the result per spatial layer. The
 * output pointers lead into the encoder's own bitstream memory, so they are used or copied before
 * the next Encode, Reconfigure or Close.
 */
#include "third/VCodecWrapper/openh264/VideoEncoderOpenH264.h"

#include <algorithm>

#include "third/VCodecWrapper/openh264/OpenH264Params.h"

const char* const kOpenH264EncoderSource = "third/VCodecWrapper/openh264/VideoEncoderOpenH264";

void OpenH264TraceHook(void*, int, const char* text) { VCodecWrapper_Log(kOpenH264EncoderSource, "%s", text); }

namespace {

// Clamped because the count indexes the fixed svc arrays; a negative count means no layers.
int SpatialLayerCount(const Video_Encoder_Param& param) {
  return std::clamp(param.nSpatialLayers, 0, int(kMaxSpatialLayers));
}

int TemporalLayerCount(const Video_Encoder_Param& param, int layer) {
  return std::clamp(param.svc.nTemporalLayers[layer], 0, int(kMaxTemporalLayers));
}

// Summed in 64 bits: two temporal rates of 1500000000 make 3000000000, which is returned as
// INT32_MAX instead of wrapping negative.
int LayerBitrate(const Video_Encoder_Param& param, int layer) {
  int64_t sum = 0;
  for (int t = 0; t < TemporalLayerCount(param, layer); ++t) sum += param.svc.nBitrate[layer][t];
  return int(std::min<int64_t>(sum, INT32_MAX));
}

}  // namespace

CVideoEncoderOpenH264::~CVideoEncoderOpenH264() { Close(); }

void CVideoEncoderOpenH264::FillParameters(SEncParamExt* p) const {
  const int n = SpatialLayerCount(m_param);
  // The defaults come first because they fill the whole structure and would wipe out anything set
  // earlier.
  m_encoder->GetDefaultParams(p);
  vcodec_openh264::FillCommonParams(p);
  p->iPicWidth = m_format.biWidth;
  p->iPicHeight = m_format.biHeight;
  float maxRate = 0;
  // OpenH264 takes one temporal layer count for all spatial layers, so the largest wins: counts of
  // 1, 2 and 3 give 3. Starting at 1 keeps the value valid when the counts are 0.
  int temporal = 1;
  int64_t total = 0;
  for (int i = 0; i < n; ++i) {
    maxRate = std::max(maxRate, float(m_param.svc.nFrameRate[i]));
    temporal = std::max(temporal, TemporalLayerCount(m_param, i));
  }
  for (int i = 0; i < int(kMaxSpatialLayers); ++i) total += LayerBitrate(m_param, i);
  p->fMaxFrameRate = maxRate;
  p->iTemporalLayerNum = temporal;
  p->iSpatialLayerNum = n;
  p->iTargetBitrate = int(std::min<int64_t>(total, INT32_MAX));
  p->uiIntraPeriod = uint32_t(m_param.nKeyFrameInterval);
  p->bEnableFrameSkip = false;
  for (int i = n - 1; i >= 0; --i) {
    vcodec_openh264::FillLayer(&p->sSpatialLayers[i], m_param.svc.nWidth[i], m_param.svc.nHeight[i],
                               float(m_param.svc.nFrameRate[i]), LayerBitrate(m_param, i));
  }
}

bool CVideoEncoderOpenH264::Open(const BITMAPINFOHEADER* format, const Video_Encoder_Param* param) {
  if (format->biCompression != WVideo::FOURCC_I420) {
    if (format->biCompression == WVideo::FOURCC_YV12) {
      VCodecWrapper_Log(kOpenH264EncoderSource, "not supprot format,biCompression=%d", int(format->biCompression));
    }
    return false;
  }
  m_format = *format;
  m_param = *param;
  if (WelsCreateSVCEncoder(&m_encoder) != 0 || !m_encoder) {
    m_encoder = nullptr;
    VCodecWrapper_Log(kOpenH264EncoderSource, "WelsCreateSVCEncoder failed.");
    return false;
  }
  int traceLevel = WELS_LOG_ERROR;
  // The trace option takes the address of a function pointer, not the function itself, hence the
  // local variable.
  WelsTraceCallback trace = OpenH264TraceHook;
  int dataFormat = videoFormatI420;
  m_encoder->SetOption(ENCODER_OPTION_TRACE_LEVEL, &traceLevel);
  m_encoder->SetOption(ENCODER_OPTION_TRACE_CALLBACK, reinterpret_cast<void*>(&trace));
  m_encoder->SetOption(ENCODER_OPTION_DATAFORMAT, &dataFormat);
  FillParameters(&m_encParam);
  if (m_encoder->InitializeExt(&m_encParam) != 0) {
    VCodecWrapper_Log(kOpenH264EncoderSource, "WelsCreateSVCEncoder failed.");
    return false;
  }
  return true;
}

// Returns false for a frame the encoder skipped as well as for a failure. Layers are appended at
// out->layerCount, which is not reset here.
bool CVideoEncoderOpenH264::Encode(const VideoSampleInfo* frame, VideoEncodedFrame* out) {
  if (!m_encoder || !frame || !frame->data) return false;
  const int width = m_format.biWidth;
  const int height = m_format.biHeight;
  // For 1280x720 this is 921600: a frame needs 1382400 bytes, with U at offset 921600 and V at
  // 1152000.
  const uint64_t lumaSize = uint64_t(width) * uint64_t(height);
  if (frame->length < lumaSize * 3 / 2) {
    VCodecWrapper_Log(kOpenH264EncoderSource, "frame of %u bytes is short of %dx%d", frame->length, width, height);
    return false;
  }
  SSourcePicture picture{};
  picture.iColorFormat = videoFormatI420;
  picture.iPicWidth = width;
  picture.iPicHeight = height;
  picture.iStride[0] = width;
  picture.iStride[1] = width / 2;
  picture.iStride[2] = width / 2;
  picture.pData[0] = frame->data;
  picture.pData[1] = frame->data + lumaSize;
  picture.pData[2] = frame->data + lumaSize + lumaSize / 4;
  if (frame->keyFrame) m_encoder->ForceIntraFrame(true);
  SFrameBSInfo info{};
  if (m_encoder->EncodeFrame(&picture, &info) != 0 || info.eFrameType == videoFrameTypeSkip) return false;

  // One spatial layer can span several entries, such as parameter sets and then the slices.
  // Entries of 30 and 5000 bytes become one output of 5030 bytes that starts at the first entry's
  // buffer.
  uint32_t sums[MAX_SPATIAL_LAYER_NUM] = {};
  for (int i = 0; i < info.iLayerNum; ++i) {
    const SLayerBSInfo& layer = info.sLayerInfo[i];
    if (layer.uiSpatialId >= MAX_SPATIAL_LAYER_NUM) continue;
    for (int k = 0; k < layer.iNalCount; ++k) sums[layer.uiSpatialId] += uint32_t(layer.pNalLengthInByte[k]);
  }
  for (int i = 0; i < info.iLayerNum && out->layerCount < kVideoEncodedLayers; ++i) {
    const SLayerBSInfo& layer = info.sLayerInfo[i];
    const int id = layer.uiSpatialId;
    if (id >= int(kMaxSpatialLayers) || sums[id] == 0) continue;
    VideoEncodedLayer& target = out->layers[out->layerCount++];
    target.data = layer.pBsBuf;
    target.length = sums[id];
    target.width = uint16_t(m_param.svc.nWidth[id]);
    target.height = uint16_t(m_param.svc.nHeight[id]);
    target.spatialId = uint8_t(id);
    target.temporalId = layer.uiTemporalId;
    target.keyFrame = layer.eFrameType == videoFrameTypeIDR || layer.eFrameType == videoFrameTypeI;
    // Zero marks the layer as emitted, so its later entries are passed over.
    sums[id] = 0;
  }
  return true;
}

bool CVideoEncoderOpenH264::Reconfigure(const Video_Encoder_Param* param) {
  if (!param) return false;
  BITMAPINFOHEADER format = m_format;
  // Open overwrites m_param, so it reads from a copy. The old encoder is destroyed first, and a
  // failed Open does not bring it back.
  Video_Encoder_Param copy = *param;
  Close();
  return Open(&format, &copy);
}

void CVideoEncoderOpenH264::Close() {
  if (!m_encoder) return;
  m_encoder->Uninitialize();
  WelsDestroySVCEncoder(m_encoder);
  m_encoder = nullptr;
}
