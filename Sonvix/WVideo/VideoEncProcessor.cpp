/*
 * Keeps one encoder open for a stream and feeds it pictures. Open completes the parameters, turns
 * the configured key-frame seconds into a frame count, opens the encoder through the VideoCoder
 * API and records which codec came back. Encode works only between a successful Open and the next
 * Close, which Open, Uninit and the destructor all run.
 */
#include "Sonvix/WVideo/VideoEncProcessor.h"

#include <algorithm>
#include <cstdlib>

#include "Sonvix/WVideo/WVideo.h"
#include "base/WClock.h"
#include "gantrel/framework/iconfigcenter.h"

namespace WVideo {

namespace {

constexpr const char* kEncProcessorSource = "Sonvix/WVideo/VideoEncProcessor";
constexpr int kDefaultKeySeconds = 2;
constexpr int kDefaultFrameRate = 15;

int KeyFrameSeconds(uint8_t mediaFlag) {
  int64_t seconds = kDefaultKeySeconds;
  IConfigCenter* center = WVideo_GetConfigCenter();
  const char* key = mediaFlag == 1 ? "sonvix.media.keyframe.interval" : "sonvix.video.keyframe.interval";
  // A failed read sets the default of 2 again, so nothing the call left in the variable is used.
  // Without a centre the default simply stays.
  if (center && !center->GetInt64(key, &seconds)) seconds = kDefaultKeySeconds;
  return int(seconds);
}

}  // namespace

int LargestLayerFrameRate(const Video_Encoder_Param& param) {
  // Rates beyond the layers in use are ignored: two layers at 15 and 30 give 30.
  const int layers = std::clamp(param.nSpatialLayers, 0, int(kMaxSpatialLayers));
  int rate = 0;
  for (int i = 0; i < layers; ++i) rate = std::max(rate, param.svc.nFrameRate[i]);
  return rate > 0 ? rate : kDefaultFrameRate;
}

CVideoEncProcessor::CVideoEncProcessor(uint8_t mediaFlag) : m_mediaFlag(mediaFlag) {}

CVideoEncProcessor::~CVideoEncProcessor() { Close(); }

bool CVideoEncProcessor::Open(const BITMAPINFOHEADER& format, const Video_Encoder_Param& param) {
  // Closing first frees the old encoder's hardware slot before the new one asks for it.
  Close();
  Video_Encoder_Param copy = param;
  // A stream without layers becomes one layer of the picture's size; a height of -480 becomes 480.
  // The caller's frame rate for layer 0 is kept.
  if (copy.nSpatialLayers == 0) {
    copy.nSpatialLayers = 1;
    copy.svc.nWidth[0] = format.biWidth;
    copy.svc.nHeight[0] = std::abs(format.biHeight);
    copy.svc.nTemporalLayers[0] = 1;
  }
  // Has to follow the layer fix, since with zero layers the rate would be 15 whatever layer 0
  // says. At 2 seconds and 30 frames per second the interval is 60 frames.
  copy.nKeyFrameInterval = KeyFrameSeconds(m_mediaFlag) * LargestLayerFrameRate(copy);
  BITMAPINFOHEADER input = format;
  // A texture reaches the encoder as the I420 picture its node prepares.
  if (input.biCompression == FOURCC_TEXT) input.biCompression = FOURCC_I420;

  m_coder = VIDEO_Encode_StartCompress(&copy, &input);
  if (!VIDEO_Coder_IsValid(m_coder)) {
    m_coder = VideoCoderHandle{};
    WVideo_Log(kEncProcessorSource, __LINE__, "Open Video Encoder %d failed,wh=%dx%d, key:%d", copy.nEncoderID, format.biWidth,
               format.biHeight, copy.nKeyFrameInterval);
    // The stored parameters and codec id still describe the last successful Open, so IsOpen is
    // what tells the state.
    return false;
  }
  VideoCodecInfo info{};
  if (m_coder.desc->GetCodecInfo) m_coder.desc->GetCodecInfo(&info);
  m_hardware = info.hardware;
  if (info.implementationId == kImplMxStSvc && m_coder.desc->SetEncoderOption) {
    // Only possible once the encoder is open, because the option is set on the codec object.
    m_coder.desc->SetEncoderOption(m_coder.codec, kEncoderOptionFrameCallback, m_callback);
  }
  m_codecId = uint8_t(info.codecId);
  copy.nEncoderID = int32_t(info.codecId);
  m_param = copy;
  m_format = input;
  return true;
}

void CVideoEncProcessor::Close() {
  if (VIDEO_Coder_IsValid(m_coder)) VIDEO_Encode_StopCompress(&m_coder);
  m_coder = VideoCoderHandle{};
}

bool CVideoEncProcessor::Encode(const VideoSampleInfo& sample, VideoEncodedFrame* out) {
  if (!IsOpen() || !out) return false;
  // The time of the encode call, not the sample's own timeStamp.
  out->captureTime = WBASELIB::WGetTickCount();
  return VIDEO_Encode_Compress(&sample, out, m_coder);
}

}  // namespace WVideo
