// The five FFmpeg decoder descriptors: one shared decoder, told apart by codec id.
#include <cstring>

#include "third/VCodecWrapper/ffmpeg/FFDecoder.h"

namespace {

template <uint32_t kCodecId>
void FillInfo(VideoCodecInfo* info, const char* name, bool temporal) {
  if (!info) return;
  *info = VideoCodecInfo{};
  info->revision = 2;
  info->codecId = kCodecId;
  info->implementationId = kImplFFmpegDecoder;
  info->canDecode = 1;
  info->temporalScalable = temporal ? 1 : 0;
  std::strncpy(info->name, name, kCodecNameChars);
}

void GetH264Info(VideoCodecInfo* info) { FillInfo<kCodecH264>(info, "FFMPEG H264 Decoder", true); }
void GetH265Info(VideoCodecInfo* info) { FillInfo<kCodecH265>(info, "FFMPEG H265 Decoder", false); }
void GetWmv9Info(VideoCodecInfo* info) { FillInfo<kCodecWmv9>(info, "FFMPEG WMV9 Decoder", false); }
void GetVp8Info(VideoCodecInfo* info) { FillInfo<kCodecVp8>(info, "FFMPEG VP8 Decoder", false); }
void GetVp9Info(VideoCodecInfo* info) { FillInfo<kCodecVp9>(info, "FFMPEG VP9 Decoder", false); }

template <uint32_t kCodecId>
void* OpenDecoder(void*, const BITMAPINFOHEADER* format) {
  return FFDecoder_Open(format, kCodecId);
}

bool DecodeFrame(void* handle, VideoDecodeBuffer* buffer, uint8_t copyOut) {
  return FFDecoder_Decode(static_cast<FFDecoderContext*>(handle), buffer, copyOut != 0);
}

void CloseDecoder(void* handle) { FFDecoder_Close(static_cast<FFDecoderContext*>(handle)); }

template <uint32_t kCodecId>
VideoCodecDesc MakeDesc(void (*info)(VideoCodecInfo*)) {
  VideoCodecDesc desc{};
  desc.GetCodecInfo = info;
  desc.OpenDecoder = OpenDecoder<kCodecId>;
  desc.DecodeFrame = DecodeFrame;
  desc.CloseDecoder = CloseDecoder;
  return desc;
}

}  // namespace

const VideoCodecDesc& FFH264DecoderDesc() {
  static const VideoCodecDesc desc = MakeDesc<kCodecH264>(GetH264Info);
  return desc;
}
const VideoCodecDesc& FFH265DecoderDesc() {
  static const VideoCodecDesc desc = MakeDesc<kCodecH265>(GetH265Info);
  return desc;
}
const VideoCodecDesc& FFWmv9DecoderDesc() {
  static const VideoCodecDesc desc = MakeDesc<kCodecWmv9>(GetWmv9Info);
  return desc;
}
const VideoCodecDesc& FFVp8DecoderDesc() {
  static const VideoCodecDesc desc = MakeDesc<kCodecVp8>(GetVp8Info);
  return desc;
}
const VideoCodecDesc& FFVp9DecoderDesc() {
  static const VideoCodecDesc desc = MakeDesc<kCodecVp9>(GetVp9Info);
  return desc;
}
