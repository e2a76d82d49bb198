/*
 * Encodes raw 4:2:0 images to H.264 or H.265 through a libavcodec encoder looked up by name, and
 * offers it as two codec descriptors. The descriptor's open function creates the object and runs
 * Open, which builds the codec context, lets Configure fill in the rates and only then opens the
 * codec. Encode points a reusable frame at the caller's image, or at split chroma for NV12 and
 * NV21, sends it and copies a ready packet into m_output, which the returned layer points to.
 * Close undoes whatever part of Open succeeded, so failure paths use it too.
 */
#include "third/VCodecWrapper/ffmpeg/H264Encoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <mutex>
#include <string>

#include "Sonvix/WVideo/VideoDefs.h"
#include "third/VCodecWrapper/ffmpeg/FFCommon.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

namespace {

constexpr const char* kVtEncoderSource = "third/VCodecWrapper/ffmpeg/H264Encoder";

std::mutex g_nameLock;
// Indexed by the kind value itself, 1 or 2, so slot 0 is never read.
std::string g_names[3] = {"", "h264_videotoolbox", "hevc_videotoolbox"};  // guarded by g_nameLock

// Returns a copy made under the lock, so a name set from another thread can't change the string
// while Open uses it. An unknown kind gives an empty string, which Open rejects.
std::string VtEncoderName(uint32_t kind) {
  std::lock_guard<std::mutex> guard(g_nameLock);
  return kind == kFFEncoderH264 || kind == kFFEncoderH265 ? g_names[kind] : std::string();
}

// The first spatial layer's rate stands for the whole stream. It can be zero or less, so users
// that divide by it fall back to 20.
int VtFrameRate(const Video_Encoder_Param& param) { return param.svc.nFrameRate[0]; }

// Adds up the temporal layers of one spatial layer: with two layers of 300000 and 200000 the
// result is 500000. The count comes from the caller and is clamped so that the loop can't run past
// kMaxTemporalLayers.
int64_t VtLayerBitrate(const Video_Encoder_Param& param, int layer) {
  int64_t total = 0;
  const int temporal = std::clamp(param.svc.nTemporalLayers[layer], 0, int(kMaxTemporalLayers));
  for (int t = 0; t < temporal; ++t) total += param.svc.nBitrate[layer][t];
  return total;
}

}  // namespace

// Affects later Open calls only; an encoder that is already open keeps its codec. Other kinds are
// ignored, which keeps the index inside g_names.
void CH264Encoder_SetEncoderNameForTesting(uint32_t kind, const char* name) {
  if (kind != kFFEncoderH264 && kind != kFFEncoderH265) return;
  std::lock_guard<std::mutex> guard(g_nameLock);
  g_names[kind] = name ? name : (kind == kFFEncoderH264 ? "h264_videotoolbox" : "hevc_videotoolbox");
}

CH264Encoder::~CH264Encoder() { Close(); }

// Runs inside Open before the codec is opened, and again through SetVtEncoderOption on a live
// encoder. It needs an existing context. The record is stored before the mode is checked, and
// Encode later takes its frame rate from that copy.
bool CH264Encoder::Configure(const Video_Encoder_Param* param) {
  if (!param || !m_pavctx) return false;
  m_param = *param;
  const int rate = VtFrameRate(m_param);
  m_pavctx->time_base = rate > 0 ? AVRational{1, rate} : AVRational{1, 20};
  m_pavctx->framerate = AVRational{rate, 1};
  m_pavctx->gop_size = m_param.nKeyFrameInterval;
  // Without B-frames, packets come out in the order the frames went in.
  m_pavctx->max_b_frames = 0;
  const int64_t total = VtLayerBitrate(m_param, 0);
  switch (m_param.nEncoderMode) {
    // Mode 2 aims at the first layer's total with a tolerance of a fifth: 1000000 allows 200000.
    case 2:
      m_pavctx->bit_rate = total;
      m_pavctx->bit_rate_tolerance = int(total / 5);
      break;
    // Mode 1 halves the tolerance to a tenth and sets the minimum and maximum rate to the same
    // value, the sum over the spatial layers. With one spatial layer that sum equals bit_rate.
    case 1: {
      m_pavctx->bit_rate = total;
      m_pavctx->bit_rate_tolerance = int(total / 10);
      int64_t all = 0;
      const int layers = std::clamp(m_param.nSpatialLayers, 0, int(kMaxSpatialLayers));
      for (int layer = 0; layer < layers; ++layer) all += VtLayerBitrate(m_param, layer);
      m_pavctx->rc_max_rate = all;
      m_pavctx->rc_min_rate = all;
      break;
    }
    // Mode 0 steers by a quantizer range and leaves bit_rate as it was. Quality 80 gives base 10
    // and the range 8 to 14. The outer branches keep the range legal: quality 100 gives base 0 and
    // 1 to 4 instead of a negative minimum, and quality 0 gives base 50 and 48 to 51, where adding
    // 4 would pass H.264's limit of 51.
    case 0: {
      const int quality = m_param.nVBRQuality;
      const int base = (100 - quality) / 2;
      if (quality > 94) {
        m_pavctx->qmin = base + 1;
        m_pavctx->qmax = base + 4;
      } else if (quality >= 5) {
        m_pavctx->qmin = base - 2;
        m_pavctx->qmax = base + 4;
      } else {
        m_pavctx->qmin = base - 2;
        m_pavctx->qmax = base + 1;
      }
      // Limits how far the quantizer may move from one frame to the next.
      m_pavctx->max_qdiff = 3;
      break;
    }
    default:
      return false;
  }
  VCodecWrapper_Log(kVtEncoderSource,
                    "CH264Encoder: framerate=%d vbrquality=%d encmode=%d user_bitrate=%d new_bitrate=%lld width=%d "
                    "height=%d m_pavctx->gop_size == %d",
                    rate, m_param.nVBRQuality, m_param.nEncoderMode, int(total), (long long)m_pavctx->bit_rate,
                    m_pavctx->width, m_pavctx->height, m_pavctx->gop_size);
  return true;
}

// Call it on a new or closed object, because m_pavctx is assigned without freeing an earlier
// context. Once the context exists, each failure path calls Close before returning false.
bool CH264Encoder::Open(const BITMAPINFOHEADER* format, const Video_Encoder_Param* param, uint32_t kind) {
  if (!format || !param) return false;
  const uint32_t fourcc = format->biCompression;
  // All five are 4:2:0 layouts of the same size, width * height * 3 / 2; they differ only in how
  // the chroma is stored, which Encode sorts out.
  if (fourcc != WVideo::FOURCC_I420 && fourcc != WVideo::FOURCC_IYUV && fourcc != WVideo::FOURCC_YV12 &&
      fourcc != WVideo::FOURCC_NV12 && fourcc != WVideo::FOURCC_NV21) {
    VCodecWrapper_Log(kVtEncoderSource, "CH264Encoder: only FOURCC_I420 is supported currently.");
    return false;
  }
  // Chroma has half the width and height, so both must be even for the plane sizes in Encode to
  // come out exact. A negative height, the bitmap convention for top-down rows, is refused.
  if (format->biWidth <= 0 || format->biHeight <= 0 || format->biWidth % 2 || format->biHeight % 2) return false;
  m_format = *format;
  m_kind = kind;
  const std::string name = VtEncoderName(kind);
  if (name.empty()) {
    VCodecWrapper_Log(kVtEncoderSource, "CH264Encoder: can't find codec name, maybe invalid codec id %d.", int(kind));
    return false;
  }
  m_codec = avcodec_find_encoder_by_name(name.c_str());
  if (!m_codec) {
    VCodecWrapper_Log(kVtEncoderSource, "CH264Encoder: can't find encoder for codec %s", name.c_str());
    return false;
  }
  m_pavctx = avcodec_alloc_context3(m_codec);
  if (!m_pavctx) {
    VCodecWrapper_Log(kVtEncoderSource, "CH264Encoder: can't alloc video codec context");
    return false;
  }
  VCodecWrapper_Log(kVtEncoderSource, "found ffmpeg codec cvcid:%d,  name:%s", int(m_codec->id), m_codec->name);
  m_pavctx->width = format->biWidth;
  m_pavctx->height = format->biHeight;
  if (!Configure(param)) {
    Close();
    return false;
  }
  // Planar for each input layout, since Encode hands over three separate planes.
  m_pavctx->pix_fmt = AV_PIX_FMT_YUV420P;
  // High profile and CABAC in VideoToolbox's own option values; another encoder (the
  // test seam's) keeps its defaults, as these numbers mean something else to it.
  if (kind == kFFEncoderH264 && name.find("_videotoolbox") != std::string::npos) {
    av_opt_set(m_pavctx->priv_data, "profile", "3", 0);
    av_opt_set(m_pavctx->priv_data, "coder", "2", 0);
  }
  int opened = 0;
  {
    // The lock covers only the open call and is released before the failure path, where Close
    // takes it again.
    FFMPEG_DEC::FFAutoLock lock;
    opened = avcodec_open2(m_pavctx, m_codec, nullptr);
  }
  if (opened < 0) {
    VCodecWrapper_Log(kVtEncoderSource, "CH264Encoder: can't open video codec");
    Close();
    return false;
  }
  const size_t imageSize = size_t(format->biWidth) * size_t(format->biHeight) * 3 / 2;
  m_chroma = static_cast<uint8_t*>(av_malloc(imageSize));
  if (!m_chroma) {
    VCodecWrapper_Log(kVtEncoderSource, "CH264Encoder: can't alloc frame");
    Close();
    return false;
  }
  m_pavframe = av_frame_alloc();
  if (!m_pavframe) {
    VCodecWrapper_Log(kVtEncoderSource, "CH264Encoder: can't alloc m_pavframe frame");
    Close();
    return false;
  }
  m_pavframe->format = m_pavctx->pix_fmt;
  m_pavframe->width = m_pavctx->width;
  m_pavframe->height = m_pavctx->height;
  m_phwFrame = av_frame_alloc();
  if (!m_phwFrame) {
    VCodecWrapper_Log(kVtEncoderSource, "CH264Encoder: can't alloc m_phwFrame frame");
    Close();
    return false;
  }
  m_packet = av_packet_alloc();
  if (!m_packet) {
    VCodecWrapper_Log(kVtEncoderSource, "CH264Encoder: can't alloc packet");
    Close();
    return false;
  }
  // Timestamps derive from this count, so each opened stream starts afresh.
  m_framesSent = 0;
  m_packetsReceived = 0;
  return true;
}

// True means the frame was accepted, not that data came out: when no packet is ready, the layer
// has length 0. Its data pointer refers to m_output, so the caller must use the bytes before the
// next Encode overwrites them.
bool CH264Encoder::Encode(const VideoSampleInfo* frame, VideoEncodedFrame* out) {
  if (!frame || !out || !frame->data || !m_pavctx || !m_pavframe || !m_packet) return false;
  const int width = m_format.biWidth;
  const int height = m_format.biHeight;
  const size_t luma = size_t(width) * size_t(height);
  const size_t quarter = luma / 4;
  // For 640x480, luma is 307200 and quarter 76800, so at least 460800 bytes are needed. The
  // pointers below rely on this check.
  if (frame->length < luma + 2 * quarter) return false;
  uint8_t* image = frame->data;
  uint8_t* planes[3] = {image, nullptr, nullptr};
  switch (m_format.biCompression) {
    case WVideo::FOURCC_I420:
    case WVideo::FOURCC_IYUV:
      planes[1] = image + luma;
      planes[2] = image + luma + quarter;
      break;
    // YV12 stores V before U, so the two pointers are swapped to give the encoder U first.
    case WVideo::FOURCC_YV12:
      planes[1] = image + luma + quarter;
      planes[2] = image + luma;
      break;
    case WVideo::FOURCC_NV12:
    case WVideo::FOURCC_NV21: {
      // NV12 interleaves chroma as U, V and NV21 as V, U. The loop splits the pairs into two
      // planes in m_chroma, U first and V right after it.
      const bool uFirst = m_format.biCompression == WVideo::FOURCC_NV12;
      uint8_t* u = m_chroma;
      uint8_t* v = m_chroma + quarter;
      const uint8_t* pairs = image + luma;
      for (size_t i = 0; i < quarter; ++i) {
        u[i] = pairs[2 * i + (uFirst ? 0 : 1)];
        v[i] = pairs[2 * i + (uFirst ? 1 : 0)];
      }
      planes[1] = u;
      planes[2] = v;
      break;
    }
    default:
      return false;
  }
  // Rows are taken as packed, without padding. The frame only borrows these pointers and holds no
  // buffer reference, so libavcodec copies the pixels it keeps and the caller may reuse the image
  // afterwards.
  for (int p = 0; p < 3; ++p) {
    m_pavframe->data[p] = planes[p];
    m_pavframe->linesize[p] = p == 0 ? width : width / 2;
  }
  m_pavframe->format = m_pavctx->pix_fmt;
  m_pavframe->width = m_pavctx->width;
  m_pavframe->height = m_pavctx->height;
  m_pavframe->key_frame = frame->keyFrame ? 1 : 0;
  m_pavframe->pict_type = frame->keyFrame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;

  ++m_framesSent;
  const int rate = VtFrameRate(m_param) > 0 ? VtFrameRate(m_param) : 20;
  // Microseconds, counted from 1: at rate 20 the first frame gets 50000 and the second 100000.
  m_pavframe->pts = int64_t(double(m_framesSent) / rate * 1000000.0);
  m_pavctx->time_base = AVRational{1, 1000000};
  const int sent = avcodec_send_frame(m_pavctx, m_pavframe);
  // Done before the result check so that both paths drop the borrowed pointers. It also resets
  // format and size, which is why they are set again for each frame.
  av_frame_unref(m_pavframe);
  if (sent < 0) {
    VCodecWrapper_Log(kVtEncoderSource, "CH264Encoder: encode picture failed.");
    return false;
  }

  uint32_t length = 0;
  bool key = false;
  if (!m_output.Reserve(frame->length)) return false;
  // Any nonzero result, including the usual "needs more input", leaves the length at 0 and is not
  // reported as a failure.
  if (avcodec_receive_packet(m_pavctx, m_packet) == 0) {
    if (m_packet->size > 0 && m_output.Reserve(uint32_t(m_packet->size))) {
      std::memcpy(m_output.GetBuffer(), m_packet->data, size_t(m_packet->size));
      length = uint32_t(m_packet->size);
      key = (m_packet->flags & AV_PKT_FLAG_KEY) != 0;
    }
    av_packet_unref(m_packet);
    ++m_packetsReceived;
  }
  VideoEncodedLayer& layer = out->layers[0];
  layer = VideoEncodedLayer{};
  layer.data = m_output.GetBuffer();
  layer.length = length;
  layer.width = uint16_t(m_pavctx->width);
  layer.height = uint16_t(m_pavctx->height);
  layer.keyFrame = key ? 1 : 0;
  out->layerCount = 1;
  return true;
}

// Can be repeated: the FFmpeg free functions accept null and reset the pointers they are given.
// The context is freed under the same lock that guards opening.
void CH264Encoder::Close() {
  if (m_pavctx) {
    FFMPEG_DEC::FFAutoLock lock;
    avcodec_free_context(&m_pavctx);
  }
  av_frame_free(&m_pavframe);
  av_frame_free(&m_phwFrame);
  av_packet_free(&m_packet);
  av_freep(&m_chroma);
}

bool CH264Encoder::SetUserData(void* data) {
  m_userData = data;
  return data != nullptr;
}

namespace {

void FillEncoderInfo(VideoCodecInfo* info, uint32_t codecId, const char* name) {
  if (!info) return;
  *info = VideoCodecInfo{};
  info->revision = 2;
  info->codecId = codecId;
  info->implementationId = kImplVideoToolbox;
  info->hardware = 1;
  info->canEncode = 1;
  std::strncpy(info->name, name, kCodecNameChars);
}

void GetVtH264Info(VideoCodecInfo* info) { FillEncoderInfo(info, kCodecH264, "FF_H264_VTENC"); }
void GetVtH265Info(VideoCodecInfo* info) { FillEncoderInfo(info, kCodecH265, "FF_H265_VTENC"); }

// Allocation failure gives null instead of an exception. The descriptor passes param before
// format, while Open takes them the other way round.
template <uint32_t kKind>
void* OpenVtEncoder(const Video_Encoder_Param* param, const BITMAPINFOHEADER* format) {
  if (!param || !format) return nullptr;
  FFCommon_Init();
  auto* encoder = new (std::nothrow) CH264Encoder();
  if (!encoder) return nullptr;
  if (!encoder->Open(format, param, kKind)) {
    encoder->Close();
    delete encoder;
    return nullptr;
  }
  return encoder;
}

bool EncodeVtFrame(void* handle, const VideoSampleInfo* frame, VideoEncodedFrame* out) {
  if (!handle) return false;
  return static_cast<CH264Encoder*>(handle)->Encode(frame, out);
}

// Kind 0 applies a new Video_Encoder_Param to the running encoder. Kind 1 changes nothing and only
// reports whether value is non-null; other kinds return false.
bool SetVtEncoderOption(void* handle, uint32_t kind, void* value) {
  if (kind == 0 && handle && value) {
    return static_cast<CH264Encoder*>(handle)->Configure(static_cast<const Video_Encoder_Param*>(value));
  }
  return kind == 1 && value;
}

void CloseVtEncoder(void* handle) {
  auto* encoder = static_cast<CH264Encoder*>(handle);
  if (!encoder) return;
  encoder->Close();
  delete encoder;
}

// Only the encoder entries are filled; the decoder entries keep their empty defaults.
template <uint32_t kKind>
VideoCodecDesc MakeEncoderDesc(void (*info)(VideoCodecInfo*)) {
  VideoCodecDesc desc{};
  desc.GetCodecInfo = info;
  desc.OpenEncoder = OpenVtEncoder<kKind>;
  desc.EncodeFrame = EncodeVtFrame;
  desc.SetEncoderOption = SetVtEncoderOption;
  desc.CloseEncoder = CloseVtEncoder;
  return desc;
}

}  // namespace

const VideoCodecDesc& FFH264VtEncoderDesc() {
  static const VideoCodecDesc desc = MakeEncoderDesc<kFFEncoderH264>(GetVtH264Info);
  return desc;
}

const VideoCodecDesc& FFH265VtEncoderDesc() {
  static const VideoCodecDesc desc = MakeEncoderDesc<kFFEncoderH265>(GetVtH265Info);
  return desc;
}
