#include "third/VCodecWrapper/VCodecWrapper.h"

#include "third/VCodecWrapper/ffmpeg/FFDecoder.h"
#include "third/VCodecWrapper/ffmpeg/H264Encoder.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

// The linked wrappers in registry order; the multi-core SVC encoder follows the
// VideoToolbox encoders.
const VideoCodecDesc* const kLinked[] = {&OpenH264CodecDesc(),  &X264CodecDesc(),     &FFH264VtEncoderDesc(),
                                         &FFH265VtEncoderDesc(), &MxStSvcCodecDesc(),  &FFH264DecoderDesc(), &FFH265DecoderDesc(),
                                         &FFWmv9DecoderDesc(),   &FFVp8DecoderDesc(),  &FFVp9DecoderDesc()};
constexpr int32_t kLinkedCount = int32_t(sizeof kLinked / sizeof kLinked[0]);
constexpr size_t kMaxTestCodecs = 8;

std::atomic<VCodecWrapperLogHook> g_logHook{nullptr};
std::mutex g_testLock;
std::vector<VideoCodecDesc> g_testCodecs;  // guarded by g_testLock

}  // namespace

int32_t VCodecWrapper_GetCodecCount(int32_t* count) {
  if (!count) return 0;
  std::lock_guard<std::mutex> guard(g_testLock);
  *count = kLinkedCount + int32_t(g_testCodecs.size());
  return 0;
}

int32_t VCodecWrapper_GetCodecDesc(int32_t index, VideoCodecDesc* out) {
  if (!out || index < 0) return kVCodecInvalidArg;
  if (index < kLinkedCount) {
    *out = *kLinked[index];
    return 0;
  }
  std::lock_guard<std::mutex> guard(g_testLock);
  size_t extra = size_t(index - kLinkedCount);
  if (extra >= g_testCodecs.size()) return kVCodecInvalidArg;
  *out = g_testCodecs[extra];
  return 0;
}

int32_t VCodecWrapper_SetLogCallback(VCodecWrapperLogHook hook) {
  g_logHook.store(hook);
  return 0;
}

void VCodecWrapper_Log(const char* source, const char* format, ...) {
  VCodecWrapperLogHook hook = g_logHook.load();
  if (!hook) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  hook(source, 23, 0, text);
}

void VCodecWrapper_AddTestCodec(const VideoCodecDesc* desc) {
  std::lock_guard<std::mutex> guard(g_testLock);
  if (!desc) {
    g_testCodecs.clear();
  } else if (g_testCodecs.size() < kMaxTestCodecs) {
    g_testCodecs.push_back(*desc);
  }
}
