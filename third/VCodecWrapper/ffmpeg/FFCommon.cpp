#include "third/VCodecWrapper/ffmpeg/FFCommon.h"

#include <cstdio>

#include "third/VCodecWrapper/VCodecWrapper.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace {

constexpr const char* kCommonSource = "third/VCodecWrapper/ffmpeg/FFCommon";

struct DecoderRow {
  uint32_t codecId;
  AVCodecID avId;
};
constexpr DecoderRow kDecoders[] = {
    {kCodecH264, AV_CODEC_ID_H264}, {kCodecH265, AV_CODEC_ID_HEVC}, {kCodecWmv9, AV_CODEC_ID_WMV3},
    {kCodecVp8, AV_CODEC_ID_VP8},   {kCodecVp9, AV_CODEC_ID_VP9},
};
constexpr size_t kDecoderCount = sizeof kDecoders / sizeof kDecoders[0];

std::once_flag g_initOnce;
const AVCodec* g_decoders[kDecoderCount] = {};  // written once under g_initOnce

void LogHook(void*, int level, const char* format, va_list args) {
  if (level > AV_LOG_INFO) return;
  char text[1024];
  vsnprintf(text, sizeof text, format, args);
  VCodecWrapper_Log(kCommonSource, "%s", text);
}

}  // namespace

namespace FFMPEG_DEC {

std::recursive_mutex& FFLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace FFMPEG_DEC

void FFCommon_Init() {
  std::call_once(g_initOnce, [] {
    for (size_t i = 0; i < kDecoderCount; ++i) g_decoders[i] = avcodec_find_decoder(kDecoders[i].avId);
    av_log_set_callback(LogHook);
    av_log_set_level(AV_LOG_INFO);
  });
}

const AVCodec* FFCommon_Decoder(uint32_t codecId) {
  for (size_t i = 0; i < kDecoderCount; ++i) {
    if (kDecoders[i].codecId == codecId) return g_decoders[i];
  }
  return nullptr;
}
