// Received coded video as the coded-video render proxy takes it: the input is a run of
// frames, each behind a 2-byte little-endian length, written with WriteFrame and played
// out by render ticks on a test clock, decoded by the H.264 decoders. Header sizes, SVC
// items and payloads are all the sender's.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Sonvix/WVideo/Render/render_clock.h"
#include "Sonvix/WVideo/Render/render_proxy_coded_video.h"
#include "Sonvix/WVideo/WVideo.h"

namespace {

uint32_t g_now = 100000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wvideo::SetRenderClockHook([] { return g_now; });
  // The null render draws nothing and never reads the window handle.
  auto proxy = std::make_unique<wvideo::RenderProxyCodecVideo>(1, reinterpret_cast<void*>(0x1000), nullptr, 1);
  proxy->Start();
  size_t at = 0;
  while (at + 2 <= size) {
    const size_t length = size_t(data[at]) | size_t(data[at + 1]) << 8;
    at += 2;
    const size_t take = length < size - at ? length : size - at;
    VideoSampleInfo frame{};
    frame.dataType = WVideo::FOURCC_H264;
    frame.data = const_cast<uint8_t*>(data + at);
    frame.length = uint32_t(take);
    proxy->WriteFrame(&frame);
    at += take;
    for (int i = 0; i < 2; ++i) {
      g_now += 40;
      uint32_t elapsed = 0, next = 0;
      proxy->RenderTick(g_now, &elapsed, &next);
    }
  }
  uint32_t length = 0;
  proxy->ReadLastFrame(nullptr, &length);
  proxy.reset();
  wvideo::SetRenderClockHook(nullptr);
  return 0;
}
