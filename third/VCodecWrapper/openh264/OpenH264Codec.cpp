// The OpenH264 wrapper's descriptor: one encoder and one decoder side.
#include <cstdio>
#include <new>

#include "third/VCodecWrapper/CodecHandle.h"
#include "third/VCodecWrapper/openh264/VideoDecoderOpenH264.h"
#include "third/VCodecWrapper/openh264/VideoEncoderOpenH264.h"

namespace {

// Writes through info without a null check, so the caller must pass a valid record.
void OpenH264GetCodecInfo(VideoCodecInfo* info) {
  *info = VideoCodecInfo{};
  info->revision = 18;
  info->codecId = kCodecH264;
  info->implementationId = kImplOpenH264;
  info->canEncode = 1;
  info->canDecode = 1;
  info->temporalScalable = 1;
  info->spatialScalable = 1;
  // Bounded by the size of the field and always terminated, even if the name had to be cut.
  snprintf(info->name, sizeof info->name, "%s", "H264 Codec");
}

// The returned handle is untyped, and the calls below cast it straight back to
// CVideoEncoderOpenH264, so a decoder handle must never be passed to them.
void* OpenH264OpenEncoder(const Video_Encoder_Param* param, const BITMAPINFOHEADER* format) {
  if (!param || !format) return nullptr;
  return vcodec_wrapper::OpenCodecHandle<CVideoEncoderOpenH264>(format, param);
}

bool OpenH264EncodeFrame(void* handle, const VideoSampleInfo* frame, VideoEncodedFrame* out) {
  if (!handle) return false;
  return static_cast<CVideoEncoderOpenH264*>(handle)->Encode(frame, out);
}

// Only kind 0 is supported, and value must then point to a Video_Encoder_Param.
bool OpenH264SetEncoderOption(void* handle, uint32_t kind, void* value) {
  if (!handle || kind != 0 || !value) return false;
  return static_cast<CVideoEncoderOpenH264*>(handle)->Reconfigure(static_cast<const Video_Encoder_Param*>(value));
}

void OpenH264CloseEncoder(void* handle) { vcodec_wrapper::CloseCodecHandle<CVideoEncoderOpenH264>(handle); }

void* OpenH264OpenDecoder(void*, const BITMAPINFOHEADER* format) {
  if (!format) return nullptr;
  return vcodec_wrapper::OpenCodecHandle<CVideoDecoderOpenH264>(format);
}

// The copy flag is ignored: a decoded picture is always written to buffer->output. An empty input
// is let through on purpose, because Decode uses it to drain a held-back picture.
bool OpenH264DecodeFrame(void* handle, VideoDecodeBuffer* buffer, uint8_t) {
  if (!handle || !buffer) return false;
  return static_cast<CVideoDecoderOpenH264*>(handle)->Decode(buffer);
}

void OpenH264CloseDecoder(void* handle) { vcodec_wrapper::CloseCodecHandle<CVideoDecoderOpenH264>(handle); }

}  // namespace

// The entries are matched by position, so their order must follow the fields of VideoCodecDesc.
// The two close functions have the same signature, and swapping them would still compile.
const VideoCodecDesc& OpenH264CodecDesc() {
  static const VideoCodecDesc desc = {OpenH264GetCodecInfo, OpenH264OpenEncoder,  OpenH264EncodeFrame,
                                      OpenH264SetEncoderOption, OpenH264CloseEncoder, OpenH264OpenDecoder,
                                      OpenH264DecodeFrame,  OpenH264CloseDecoder, {},
                                      nullptr,              kCodecH264,           0};
  return desc;
}
