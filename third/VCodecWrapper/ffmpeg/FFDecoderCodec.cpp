// The five FFmpeg decoder descriptors: one shared decoder, told apart by codec id.
#include <cstring>

#include "third/VCodecWrapper/ffmpeg/FFDecoder.h"

namespace {

// The reset comes first, so fields not set here, such as the encode flag, keep their defaults
// instead of the caller's old content. A null info is ignored.
template <uint32_t kCodecId>
void FillDecoderInfo(VideoCodecInfo* info, const char* name, bool temporal) {
  if (!info) return;
  *info = VideoCodecInfo{};
  info->revision = 2;
  info->codecId = kCodecId;
  info->implementationId = kImplFFmpegDecoder;
  info->canDecode = 1;
  info->temporalScalable = temporal ? 1 : 0;
  // The copy stops after kCodecNameChars characters, and a shorter name is padded with zeros.
  std::strncpy(info->name, name, kCodecNameChars);
}

void GetFFH264DecoderInfo(VideoCodecInfo* info) { FillDecoderInfo<kCodecH264>(info, "FFMPEG H264 Decoder", true); }
void GetFFH265DecoderInfo(VideoCodecInfo* info) { FillDecoderInfo<kCodecH265>(info, "FFMPEG H265 Decoder", false); }
void GetFFWmv9DecoderInfo(VideoCodecInfo* info) { FillDecoderInfo<kCodecWmv9>(info, "FFMPEG WMV9 Decoder", false); }
void GetFFVp8DecoderInfo(VideoCodecInfo* info) { FillDecoderInfo<kCodecVp8>(info, "FFMPEG VP8 Decoder", false); }
void GetFFVp9DecoderInfo(VideoCodecInfo* info) { FillDecoderInfo<kCodecVp9>(info, "FFMPEG VP9 Decoder", false); }

// A descriptor holds plain function pointers, which can't carry state, so the codec id is compiled
// in: each id gets its own open function. The first argument is ignored.
template <uint32_t kCodecId>
void* OpenFFDecoder(void*, const BITMAPINFOHEADER* format) {
  return FFDecoder_Open(format, kCodecId);
}

bool DecodeFFFrame(void* handle, VideoDecodeBuffer* buffer, uint8_t copyOut) {
  return FFDecoder_Decode(static_cast<FFDecoderContext*>(handle), buffer, copyOut != 0);
}

void CloseFFDecoder(void* handle) { FFDecoder_Close(static_cast<FFDecoderContext*>(handle)); }

// The id reaches the descriptor twice, as kCodecId for opening and inside the info function for
// reporting, so both must name the same codec. Decode and close are shared, as the context already
// knows its codec.
template <uint32_t kCodecId>
VideoCodecDesc MakeDecoderDesc(void (*info)(VideoCodecInfo*)) {
  VideoCodecDesc desc{};
  desc.GetCodecInfo = info;
  desc.OpenDecoder = OpenFFDecoder<kCodecId>;
  desc.DecodeFrame = DecodeFFFrame;
  desc.CloseDecoder = CloseFFDecoder;
  return desc;
}

}  // namespace

// The static is built once, on the first call, and that is thread-safe in C++. The returned
// reference stays valid until program exit.
const VideoCodecDesc& FFH264DecoderDesc() {
  static const VideoCodecDesc desc = MakeDecoderDesc<kCodecH264>(GetFFH264DecoderInfo);
  return desc;
}
const VideoCodecDesc& FFH265DecoderDesc() {
  static const VideoCodecDesc desc = MakeDecoderDesc<kCodecH265>(GetFFH265DecoderInfo);
  return desc;
}
const VideoCodecDesc& FFWmv9DecoderDesc() {
  static const VideoCodecDesc desc = MakeDecoderDesc<kCodecWmv9>(GetFFWmv9DecoderInfo);
  return desc;
}
const VideoCodecDesc& FFVp8DecoderDesc() {
  static const VideoCodecDesc desc = MakeDecoderDesc<kCodecVp8>(GetFFVp8DecoderInfo);
  return desc;
}
const VideoCodecDesc& FFVp9DecoderDesc() {
  static const VideoCodecDesc desc = MakeDecoderDesc<kCodecVp9>(GetFFVp9DecoderInfo);
  return desc;
}
