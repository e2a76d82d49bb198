/*
 * Drives one OpenH264 encoder object through the engine's hooks: opening creates it, preparing
 * configures it from the engine configuration, encoding feeds it one I420 picture per call, and
 * closing destroys it. Preparing also stores the picture size, which encoding uses to check the
 * frame length and to locate the three planes, so a successful prepare must come first. The
 * encoder returns a list of layer entries, and encoding merges them into packets by spatial id.
 */
#include "third/VCodecWrapper/stsvc/STSvcEncoder/src/STSvcEncoderEngineOpenh264.h"

#include <cstring>

#include "third/VCodecWrapper/VCodecWrapper.h"
#include "third/VCodecWrapper/openh264/OpenH264Params.h"

namespace qvt::stsvcencoder {

namespace {

const char* const kSource = "third/VCodecWrapper/stsvc/STSvcEncoder/src/STSvcEncoderEngineOpenh264";

}  // namespace

EngineOpenh264::~EngineOpenh264() { LogF(3, "~EngineOpenh264"); }

void EngineOpenh264::Log(int level, const char* text) {
  static const char* const kFormats[] = {"ERROR: qvt_stsvcencoder_EngineOpenh264: %s",
                                         "WARN: qvt_stsvcencoder_EngineOpenh264: %s",
                                         "INFO: qvt_stsvcencoder_EngineOpenh264: %s",
                                         "DEBUG: qvt_stsvcencoder_EngineOpenh264: %s"};
  // Levels 1 to 4 index the table from 0, so level 3 picks the INFO format; other levels are
  // dropped before they can index outside it.
  if (level < 1 || level > 4) return;
  char line[600];
  snprintf(line, sizeof line, kFormats[level - 1], text);
  VCodecWrapper_Log(kSource, "%s", line);
}

uint32_t EngineOpenh264::_Open() {
  if (WelsCreateSVCEncoder(&m_encoder) != 0 || !m_encoder) {
    // A null pointer after a failed creation makes _Close return early.
    m_encoder = nullptr;
    LogF(1, "fail when _Open because WelsCreateSVCEncoder fail");
    return kFailed;
  }
  return kOk;
}

void EngineOpenh264::FillParams(SEncParamExt* p) const {
  const EngineConfig& config = Config();
  SvcParamsBase svc = config.svc;
  std::memset(p, 0, sizeof *p);
  // The defaults go in before the common and stream-specific values; a later call would overwrite
  // them.
  m_encoder->GetDefaultParams(p);
  vcodec_openh264::FillCommonParams(p);
  p->iPicWidth = svc.GetMaxWidth();
  p->iPicHeight = svc.GetMaxHeight();
  p->iTargetBitrate = int(svc.GetTotalBitrate());
  p->fMaxFrameRate = float(svc.GetMaxFps());
  p->iTemporalLayerNum = svc.GetMaxTemporalLayers();
  p->iSpatialLayerNum = svc.GetSpatialLayers();
  p->uiIntraPeriod = config.gop;
  p->bEnableFrameSkip = true;
  for (uint32_t i = 0; i < svc.GetSpatialLayers(); ++i) {
    const SvcSpatialParams* layer = svc.GetSpatialParams(i);
    vcodec_openh264::FillLayer(&p->sSpatialLayers[i], layer->GetWidth(), layer->GetHeight(), float(layer->GetFps()),
                               int(layer->GetBitrate()));
  }
}

uint32_t EngineOpenh264::_Prepare(uint16_t) {
  if (Config().pixelFormat != 0) {
    LogF(1, "fail when _Prepare because pix fmt not support");
    return kFailed;
  }
  SEncParamExt params;
  FillParams(&params);
  // Chroma planes of W/2 by H/2 cover an odd-sized picture only by reading past its end.
  if (params.iPicWidth % 2 != 0 || params.iPicHeight % 2 != 0) {
    LogF(1, "fail when _Prepare because picture size %dx%d is odd", params.iPicWidth, params.iPicHeight);
    return kFailed;
  }
  int format = videoFormatI420;
  m_encoder->SetOption(ENCODER_OPTION_DATAFORMAT, &format);
  if (m_encoder->InitializeExt(&params) != 0) {
    LogF(1, "fail when _Prepare because InitializeExt fail");
    return kFailed;
  }
  // Stored only once InitializeExt has accepted the parameters, so _Encode works with a size the
  // encoder agreed to.
  m_width = params.iPicWidth;
  m_height = params.iPicHeight;
  return kOk;
}

bool EngineOpenh264::QueryEncoderParams(SEncParamExt* out) {
  if (GetState() != kStatePrepared || !out) return false;
  return m_encoder->GetOption(ENCODER_OPTION_SVC_ENCODE_PARAM_EXT, out) == 0;
}

uint32_t EngineOpenh264::_Encode(FrameBase* frame, SvcPacketBase* svcPacket) {
  std::memset(&m_output, 0, sizeof m_output);
  std::memset(&m_picture, 0, sizeof m_picture);
  // Widened before multiplying. For 640x360 luma is 230400, the least frame length 345600, and the
  // chroma planes start at 230400 and 288000.
  const size_t luma = size_t(m_width) * size_t(m_height);
  // An engine-made frame holds the whole picture; a shorter caller's frame is refused
  // rather than read past its end.
  if (!frame->GetData() || frame->GetLength() < luma * 3 / 2) {
    LogF(1, "fail when _Encode because openh264 encode frame fail");
    return kFailed;
  }
  m_picture.iColorFormat = videoFormatI420;
  m_picture.iPicWidth = m_width;
  m_picture.iPicHeight = m_height;
  m_picture.iStride[0] = m_width;
  m_picture.iStride[1] = m_width / 2;
  m_picture.iStride[2] = m_width / 2;
  m_picture.pData[0] = frame->GetData();
  m_picture.pData[1] = frame->GetData() + luma;
  m_picture.pData[2] = frame->GetData() + luma + luma / 4;
  m_picture.uiTimeStamp = 0;
  // Layer id -1 asks for an IDR picture on every spatial layer, not just one.
  if (frame->IsKeyFrame()) m_encoder->ForceIntraFrame(true, -1);
  if (m_encoder->EncodeFrame(&m_picture, &m_output) != 0) {
    LogF(1, "fail when _Encode because openh264 encode frame fail");
    return kFailed;
  }
  // Frame skipping is enabled in FillParams, so rate control may drop a picture; that returns
  // kFailed without a log line and leaves the packet count unset.
  if (m_output.eFrameType == videoFrameTypeSkip) return kFailed;
  // One spatial layer may be spread over several entries, so the lengths are totalled first:
  // entries of 30 and 1200 bytes with the same spatial id make one packet of 1230.
  uint32_t sums[kMaxSpatial] = {};
  for (int i = 0; i < m_output.iLayerNum; ++i) {
    const SLayerBSInfo& layer = m_output.sLayerInfo[i];
    if (layer.uiSpatialId >= kMaxSpatial) continue;
    for (int k = 0; k < layer.iNalCount; ++k) sums[layer.uiSpatialId] += uint32_t(layer.pNalLengthInByte[k]);
  }
  uint32_t count = 0;
  for (int i = 0; i < m_output.iLayerNum && count < kMaxSvcPackets; ++i) {
    const SLayerBSInfo& layer = m_output.sLayerInfo[i];
    if (layer.uiSpatialId >= kMaxSpatial || sums[layer.uiSpatialId] == 0) continue;
    PacketBase* packet = svcPacket->Entry(count++);
    packet->SetSpatialId(layer.uiSpatialId);
    packet->SetTemporalId(layer.uiTemporalId);
    packet->SetLength(sums[layer.uiSpatialId]);
    // Points at the layer's first entry while the length covers its later ones too, which relies
    // on them lying back to back in the encoder's buffer.
    packet->SetData(layer.pBsBuf);
    packet->SetKeyFrame(layer.eFrameType == videoFrameTypeIDR || layer.eFrameType == videoFrameTypeI);
    // A zero sum marks the layer as delivered, so its later entries are passed over.
    sums[layer.uiSpatialId] = 0;
  }
  svcPacket->SetCount(count);
  return kOk;
}

void EngineOpenh264::_Close() {
  // Makes a second close, or one after a failed open, do nothing.
  if (!m_encoder) return;
  m_encoder->Uninitialize();
  WelsDestroySVCEncoder(m_encoder);
  m_encoder = nullptr;
}

}  // namespace qvt::stsvcencoder
