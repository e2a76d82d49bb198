/*
 * Encodes I420 or YV12 pictures to H.264 through libx264 and exposes the encoder as a table of
 * C-style functions working on an opaque handle. Opening copies the picture format and parameters,
 * which every later reopen reuses to build the x264 settings. In encoder mode 2 a quality
 * controller is fed the byte count of each frame; when its quality moves, the encoder is closed
 * and opened again with the new quantiser. If the produced bits run far over target, frames are
 * dropped until the current window ends.
 */
#include "third/VCodecWrapper/x264/VideoEncoderX264.h"

#include <strings.h>

extern "C" {
#include <x264.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "platform/cpu_count.h"
#include "third/VCodecWrapper/CodecHandle.h"

namespace {

constexpr const char* kX264Source = "third/VCodecWrapper/x264/VideoEncoderX264";

struct QualityPoint {
  int64_t bitrate;
  int quality;
};
// Both columns rise from row to row; Interpolate depends on that order for its search and its
// division.
constexpr QualityPoint kQualityTable[] = {{20000, 10},   {64000, 35},   {128000, 50},  {256000, 60},
                                          {512000, 70},  {1024000, 80}, {5120000, 95}};
constexpr int kQualityPoints = int(sizeof kQualityTable / sizeof kQualityTable[0]);

struct Complexity {
  const char* preset;
  const char* profile;
};
// Row n holds level n + 1, so level 7 gives "faster" with "high". ComplexityOf sends levels
// outside 1 to 10 to row 3, "veryfast" with "main".
constexpr Complexity kComplexity[] = {
    {"ultrafast", "baseline"}, {"superfast", "main"}, {"superfast", "main"}, {"veryfast", "main"},
    {"veryfast", "main"},      {"faster", "main"},    {"faster", "high"},    {"fast", "high10"},
    {"fast", "high422"},       {"medium", "high444"}};

// Limits for the normalised target when Update moves it. The lower one is the table's first point;
// the upper one lies past the last point, where the quality stays at 95.
constexpr int kMinNormalised = 20000;
constexpr int64_t kMaxNormalised = 10000000;

const Complexity& ComplexityOf(int level) { return kComplexity[level >= 1 && level <= 10 ? level - 1 : 3]; }

// Bits per second of spatial layer 0 over its temporal layers.
int64_t TotalBitrate(const Video_Encoder_Param& param) {
  // The clamp keeps a bad layer count from indexing outside the bitrate array; a negative count
  // gives a total of 0.
  int temporal = std::clamp(param.svc.nTemporalLayers[0], 0, int(kMaxTemporalLayers));
  int64_t total = 0;
  for (int t = 0; t < temporal; ++t) total += param.svc.nBitrate[0][t];
  return total;
}

// Maps quality 0 to 100 onto quantiser 51 to 1, higher quality meaning a lower quantiser: 80 gives
// 11 and 10 gives 46.
int QuantiserOf(int quality) { return (100 - quality) / 2 + 1; }

void X264LogHook(void*, int, const char* format, va_list args) {
  // Longer messages are cut to 1023 characters; the level is ignored because x264 is already told
  // to report errors only.
  char text[1024];
  vsnprintf(text, sizeof text, format, args);
  VCodecWrapper_Log(kX264Source, "%s", text);
}

}  // namespace

int X264ThreadCount(int width) { return width <= 320 ? 1 : std::min(platform::OnlineProcessorCount(), 4); }

QualityAdapter::QualityAdapter(int width, int height, int64_t targetBitrate, int frameRate)
    // A frame rate of 0 (a caller that left it unset) counts as 1: the window length and
    // the lowering factor divide by it.
    : m_targetBitrate(targetBitrate), m_frameRate(std::max(frameRate, 1)) {
  double pixelsPerSecond = double(width) * height * m_frameRate;
  // Scales the bitrate by pixel rate so that one table serves all sizes. 1000000 bit/s at 640x480
  // and 30 fps becomes 125000, which Interpolate turns into quality 49. An empty picture gives 0
  // instead of a division by zero.
  m_normalisedTarget = pixelsPerSecond > 0 ? int64_t(double(targetBitrate) * 1152000.0 / pixelsPerSecond) : 0;
  m_quality = Interpolate(m_normalisedTarget);
}

// Finds the last point not above the target and the first not below it, then interpolates between
// them. For 125000 these are 64000 and 128000: 35 + 61000 * 15 / 64000 = 49, rounded down. Outside
// the table, or exactly on a point, both searches meet and that point's quality is returned.
int QualityAdapter::Interpolate(int64_t target) {
  int low = 0;
  for (int i = 0; i < kQualityPoints; ++i) {
    if (kQualityTable[i].bitrate <= target) low = i;
  }
  int high = kQualityPoints - 1;
  for (int i = kQualityPoints - 1; i >= 0; --i) {
    if (kQualityTable[i].bitrate >= target) high = i;
  }
  const QualityPoint& a = kQualityTable[low];
  const QualityPoint& b = kQualityTable[high];
  if (low == high || a.bitrate == b.bitrate) return a.quality;
  return int(a.quality + (target - a.bitrate) * (b.quality - a.quality) / (b.bitrate - a.bitrate));
}

void QualityAdapter::Retarget(int64_t normalised) {
  m_normalisedTarget = normalised;
  m_quality = Interpolate(normalised);
}

// Counts one frame, coded or dropped, into the current window and judges the window once it holds
// m_frameRate frames. True means the normalised target was moved; the interpolated quality may
// still come out the same, so Encode compares it before reopening.
bool QualityAdapter::Update(uint32_t bytes) {
  m_windowBytes += bytes;
  int64_t bits = m_windowBytes * 8;
  // A dropped frame adds no bytes, so the flags from the last coded frame stand and dropping goes
  // on until the window ends.
  if (bytes > 0) {
    m_overOneHalf = double(bits) > 1.5 * double(m_targetBitrate);
    m_overTwice = double(bits) > 2.0 * double(m_targetBitrate);
  }
  // Counts the frames that came after the 1.5 x mark was passed, over consecutive windows, so an
  // early overshoot weighs more than a late one.
  if (m_overOneHalf) ++m_overFrames;
  if (++m_windowFrames < uint32_t(m_frameRate)) return false;

  bool changed = false;
  if (m_overOneHalf) {
    // One window over the mark is tolerated; the second in a row lowers the target. At 30 fps, 10
    // such frames in the first window and 20 in the second give 1 - 30 / 60, which halves it. The
    // frame count cannot exceed two windows, so the factor does not go negative.
    if (++m_overWindows >= 2) {
      double factor = 1.0 - double(m_overFrames) / (2.0 * m_frameRate);
      Retarget(std::max<int64_t>(kMinNormalised, int64_t(double(m_normalisedTarget) * factor)));
      changed = true;
      m_overWindows = 0;
      m_overFrames = 0;
    }
  } else {
    m_overWindows = 0;
    m_overFrames = 0;
  }
  if (double(bits) < 0.7 * double(m_targetBitrate)) {
    m_largestUnderBits = std::max(m_largestUnderBits, bits);
    // Raising takes ten windows in a row below 0.7 x target and goes by the fullest of them. With
    // a target of 1000000 and a largest window of 500000 bits the factor is 1.4; at 400000 it
    // would be 1.75 and is capped at 1.5.
    if (++m_underWindows >= 10) {
      double factor = m_largestUnderBits > 0
                          ? std::min(1.5, 0.7 * double(m_targetBitrate) / double(m_largestUnderBits))
                          : 1.5;
      Retarget(std::min<int64_t>(kMaxNormalised, int64_t(double(m_normalisedTarget) * factor)));
      changed = true;
      m_underWindows = 0;
      m_largestUnderBits = 0;
    }
  } else {
    m_underWindows = 0;
    m_largestUnderBits = 0;
  }
  // Clearing the flags with the counters is what lets Encode resume after dropping frames.
  m_overOneHalf = false;
  m_overTwice = false;
  m_windowFrames = 0;
  m_windowBytes = 0;
  return changed;
}

CVideoEncoderX264::~CVideoEncoderX264() { Close(); }

// Translates the stored format and parameters into x264's. The order matters: the preset call
// resets the whole structure, so the profile and the individual settings have to follow it.
bool CVideoEncoderX264::BuildParameters(x264_param_t* p) const {
  const int frameRate = m_param.svc.nFrameRate[0];
  const Complexity& complexity = ComplexityOf(m_param.nEncoderProfile);
  x264_param_default(p);
  if (x264_param_default_preset(p, complexity.preset, "zerolatency") < 0) return false;
  if (strcasecmp(complexity.preset, "placebo") != 0) x264_param_apply_fastfirstpass(p);
  if (x264_param_apply_profile(p, complexity.profile) < 0) return false;
  p->i_slice_max_size = m_param.nSliceMaxSize;
  p->b_opencl = 0;
  p->b_vfr_input = 0;
  p->i_fps_num = uint32_t(frameRate * 1000);
  p->i_fps_den = 1000;
  p->i_timebase_num = uint32_t(frameRate * 1000);
  p->i_timebase_den = 1000;
  p->i_frame_total = 0;
  p->i_keyint_min = frameRate;
  // Keeps the longest key frame distance from falling below the shortest: an interval of 10 at 30
  // fps becomes 30.
  p->i_keyint_max = std::max(m_param.nKeyFrameInterval, frameRate);
  p->i_log_level = X264_LOG_ERROR;
  p->pf_log = X264LogHook;
  p->i_width = m_format.biWidth;
  p->i_height = m_format.biHeight;
  // These two override the preset's motion search, so the levels differ in their other settings
  // but share this fast search.
  p->analyse.i_me_method = X264_ME_DIA;
  p->analyse.i_subpel_refine = 1;
  // Threads split a picture into slices instead of working on successive pictures, which would
  // delay the output.
  p->b_sliced_threads = 1;
  p->i_threads = X264ThreadCount(m_format.biWidth);

  const int64_t total = TotalBitrate(m_param);
  switch (m_param.nEncoderMode) {
    case 0:
      p->rc.i_rc_method = X264_RC_CRF;
      p->rc.f_rate_tolerance = 0.1f;
      p->rc.i_qp_constant = QuantiserOf(m_param.nVBRQuality);
      p->rc.i_qp_min = QuantiserOf(m_param.nVBRQuality);
      p->rc.i_qp_step = 2;
      break;
    case 1:
      p->rc.i_rc_method = X264_RC_ABR;
      p->rc.f_rate_tolerance = 0.1f;
      // x264 counts in kbit: a total of 1000000 bit/s gives 1000 here and 1200 for both peak rate
      // and buffer, a buffer of one second at the peak.
      p->rc.i_bitrate = int(total / 1000);
      p->rc.i_vbv_max_bitrate = int(double(total) * 1.2 / 1000);
      p->rc.i_vbv_buffer_size = int(double(total) * 1.2 / 1000);
      break;
    case 2:
      p->rc.i_rc_method = X264_RC_CQP;
      p->rc.i_qp_constant = QuantiserOf(m_param.nVBRQuality);
      break;
    default:
      // Other modes keep the rate control that the preset left in place.
      break;
  }
  return true;
}

// Overwrites m_encoder, so callers must close the previous encoder first, as Open and Reconfigure
// do.
bool CVideoEncoderX264::OpenX264() {
  x264_param_t params;
  if (!BuildParameters(&params)) {
    VCodecWrapper_Log(kX264Source, "x264 refused preset or profile of level %d", m_param.nEncoderProfile);
    return false;
  }
  m_encoder = x264_encoder_open(&params);
  return m_encoder != nullptr;
}

bool CVideoEncoderX264::Open(const BITMAPINFOHEADER* format, const Video_Encoder_Param* param) {
  using namespace WVideo;
  const uint32_t fourcc = format->biCompression;
  // Refused before anything is stored, so an unsupported format leaves the current encoder
  // untouched.
  if (fourcc != FOURCC_I420 && fourcc != FOURCC_IYUV && fourcc != FOURCC_YV12) return false;
  m_format = *format;
  m_param = *param;
  if (m_encoder) {
    x264_encoder_close(m_encoder);
    m_encoder = nullptr;
  }
  if (m_param.nEncoderMode == 2) {
    m_adapter = std::make_unique<QualityAdapter>(m_format.biWidth, m_format.biHeight, TotalBitrate(m_param),
                                                 m_param.svc.nFrameRate[0]);
    // In this mode the controller's starting quality replaces the one the caller passed.
    m_param.nVBRQuality = m_adapter->Quality();
  }
  bool opened = OpenX264();
  x264_param_t readBack{};
  // Reads the values x264 settled on, which may differ from those requested; after a failed open
  // the zeros are logged.
  if (opened) x264_encoder_parameters(m_encoder, &readBack);
  VCodecWrapper_Log(kX264Source,
                    "Open X264 Encoder,Width = %d,Height = %d,BitCount = %d,Compression = %d,EncoderMode = %d,"
                    "Bitrate = %d,VBRQuality = %d, i_keyMax = %d i_keyMin = %d",
                    m_format.biWidth, m_format.biHeight, m_format.biBitCount, int(m_format.biCompression),
                    param->nEncoderMode, int(TotalBitrate(m_param)), param->nVBRQuality, readBack.i_keyint_max,
                    readBack.i_keyint_min);
  m_csp = fourcc == FOURCC_YV12 ? X264_CSP_YV12 : X264_CSP_I420;
  return opened;
}

// Replaces the parameters and reopens the encoder with the picture format from Open. If that fails
// no encoder is left, and Encode produces nothing until a later reopen succeeds. The quality
// controller keeps its state.
bool CVideoEncoderX264::Reconfigure(const Video_Encoder_Param* param) {
  if (!param) return false;
  m_param = *param;
  if (m_encoder) {
    x264_encoder_close(m_encoder);
    m_encoder = nullptr;
  }
  return OpenX264();
}

bool CVideoEncoderX264::Encode(const VideoSampleInfo* frame, VideoEncodedFrame* out) {
  if (m_adapter && m_adapter->OverTwice()) {
    // The dropped frame still counts towards the window, otherwise the window would not end and
    // dropping would go on for good. The output is left untouched.
    m_adapter->Update(0);
    return true;
  }
  const int width = m_format.biWidth;
  const int height = m_format.biHeight;
  const uint64_t lumaSize = uint64_t(width) * uint64_t(height);
  // An unusable frame or a missing encoder is passed over, yet the call still returns true.
  // layerCount is written only when data comes out, so the caller must clear it beforehand.
  if (m_encoder && frame && frame->data && frame->length >= lumaSize * 3 / 2) {
    x264_picture_t in;
    x264_picture_t outPicture;
    x264_picture_init(&in);
    // The plane addresses are the same for I420 and YV12; this value tells x264 which chroma plane
    // comes first.
    in.img.i_csp = m_csp;
    in.img.i_plane = 3;
    in.img.i_stride[0] = width;
    in.img.i_stride[1] = width / 2;
    in.img.i_stride[2] = width / 2;
    in.img.plane[0] = frame->data;
    in.img.plane[1] = frame->data + lumaSize;
    in.img.plane[2] = frame->data + lumaSize + lumaSize / 4;
    in.i_type = frame->keyFrame ? X264_TYPE_IDR : X264_TYPE_P;
    // Runs on across reopens, so timestamps keep rising for the life of the object.
    in.i_pts = m_pts++;
    x264_nal_t* nals = nullptr;
    int nalCount = 0;
    int size = x264_encoder_encode(m_encoder, &nals, &nalCount, &in, &outPicture);
    if (size > 0 && nalCount > 0) {
      VideoEncodedLayer& layer = out->layers[0];
      // x264 places the payloads of one call one after another, so the first pointer and the
      // returned size span all its NAL units.
      layer.data = nals[0].p_payload;
      layer.length = uint32_t(size);
      layer.width = uint16_t(width);
      layer.height = uint16_t(height);
      layer.spatialId = 0;
      layer.temporalId = 0;
      // Taken from the result, not the request, since x264 makes the first picture of a new
      // encoder an IDR even when P was asked for.
      layer.keyFrame = outPicture.i_type == X264_TYPE_IDR ? 1 : 0;
      out->layerCount = 1;
    }
  }
  if (m_adapter) {
    uint32_t bytes = 0;
    for (uint32_t i = 0; i < out->layerCount && i < kVideoEncodedLayers; ++i) bytes += out->layers[i].length;
    // A reopen costs a new IDR picture, so it happens only when the quality number itself has
    // changed.
    if (m_adapter->Update(bytes) && m_adapter->Quality() != m_param.nVBRQuality) {
      m_param.nVBRQuality = m_adapter->Quality();
      Video_Encoder_Param copy = m_param;
      if (Reconfigure(&copy)) {
        VCodecWrapper_Log(kX264Source, "Compress Adjust X264 Encoder ABRQuality Success,Quality[%d]", copy.nVBRQuality);
      } else {
        VCodecWrapper_Log(kX264Source, "Compress Adjust X264 Encoder ABRQuality Failed,Quality[%d]", copy.nVBRQuality);
      }
    }
  }
  return true;
}

// Can be called repeatedly, and the destructor calls it too. Unlike Reconfigure it also discards
// the quality controller.
void CVideoEncoderX264::Close() {
  if (m_encoder) x264_encoder_close(m_encoder);
  m_encoder = nullptr;
  m_adapter.reset();
}

bool CVideoEncoderX264::GetSettings(X264Settings* out) {
  if (!m_encoder) return false;
  x264_param_t p;
  x264_encoder_parameters(m_encoder, &p);
  *out = X264Settings{p.i_threads,       p.i_keyint_min,      p.i_keyint_max, p.rc.i_rc_method,
                      p.rc.i_qp_constant, p.rc.i_qp_min, p.rc.i_bitrate};
  return true;
}

namespace {

void X264GetCodecInfo(VideoCodecInfo* info) {
  *info = VideoCodecInfo{};
  info->revision = 103;
  info->codecId = kCodecH264;
  info->implementationId = kImplX264;
  info->canEncode = 1;
  snprintf(info->name, sizeof info->name, "%s", "H264 Codec");
}

void* X264OpenEncoder(const Video_Encoder_Param* param, const BITMAPINFOHEADER* format) {
  if (!param || !format) return nullptr;
  return vcodec_wrapper::OpenCodecHandle<CVideoEncoderX264>(format, param);
}

bool X264EncodeFrame(void* handle, const VideoSampleInfo* frame, VideoEncodedFrame* out) {
  if (!handle) return false;
  return static_cast<CVideoEncoderX264*>(handle)->Encode(frame, out);
}

// The option number is ignored: the value is taken as a complete Video_Encoder_Param, whatever the
// number says.
bool X264SetEncoderOption(void* handle, uint32_t, void* value) {
  if (!handle || !value) return false;
  return static_cast<CVideoEncoderX264*>(handle)->Reconfigure(static_cast<const Video_Encoder_Param*>(value));
}

void X264CloseEncoder(void* handle) { vcodec_wrapper::CloseCodecHandle<CVideoEncoderX264>(handle); }

}  // namespace

const VideoCodecDesc& X264CodecDesc() {
  static const VideoCodecDesc desc = {X264GetCodecInfo, X264OpenEncoder,  X264EncodeFrame, X264SetEncoderOption,
                                      X264CloseEncoder, nullptr,          nullptr,         nullptr,
                                      {},               nullptr,          kCodecH264,      0};
  return desc;
}
