// Frames as they reach a render: coded bytes whose first word carries the picture size
// (WriteData), and raw pictures of any stated size and length drawn, overlaid and saved
// as BMP by the raw-video proxy. The first byte picks the path; the next four give the
// raw picture's width and height.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Sonvix/WVideo/Render/render_proxy_manager.h"
#include "Sonvix/WVideo/Render/render_proxy_raw_video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint8_t mode = data[0];
  const uint32_t width = uint32_t(data[1]) | uint32_t(data[2] & 0x0F) << 8;
  const uint32_t height = uint32_t(data[3]) | uint32_t(data[4] & 0x0F) << 8;
  std::vector<uint8_t> bytes(data + 5, data + size);

  if ((mode & 3) == 0) {
    wvideo::RenderProxyManager manager;
    const uint32_t id = manager.AddRender(reinterpret_cast<void*>(1), nullptr, 0, WVideo::FOURCC_I420);
    manager.WriteData(id, bytes.data(), uint32_t(bytes.size()), nullptr, false);
    return 0;
  }
  wvideo::RenderProxyRawVideo proxy(1, reinterpret_cast<void*>(1), nullptr, 0);
  proxy.Start();
  if (mode & 4) proxy.ShowText(L"x");
  if (mode & 8) proxy.SavePicture(L"/dev/null");
  VideoSampleInfo frame{};
  frame.width = width;
  frame.height = height;
  frame.dataType = (mode & 3) == 1 ? WVideo::FOURCC_I420 : (mode & 3) == 2 ? WVideo::FOURCC_YV12 : WVideo::FOURCC_NV12;
  frame.data = bytes.empty() ? nullptr : bytes.data();
  frame.length = uint32_t(bytes.size());
  proxy.WriteFrame(&frame);
  proxy.WriteFrame(&frame);
  return 0;
}
