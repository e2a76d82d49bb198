// A captured picture as the converter takes it to I420: a camera's MJPG frame or a raw
// frame of a capture format, of any length. Three leading bytes pick the format, the
// width and the height; the rest is the picture, copied to its exact length.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sonvix/WVideo/ImageConvert.h"
#include "Sonvix/WVideo/VideoDefs.h"

namespace {

struct SourceFormat {
  uint32_t compression;
  uint16_t bitCount;
};

constexpr SourceFormat kFormats[] = {
    {WVideo::FOURCC_MJPG, 24}, {WVideo::FOURCC_YUY2, 16}, {WVideo::FOURCC_UYVY, 16}, {WVideo::FOURCC_NV12, 12},
    {WVideo::FOURCC_NV21, 12}, {WVideo::FOURCC_I420, 12}, {WVideo::FOURCC_RGB, 24},  {WVideo::FOURCC_RGB, 32},
    {WVideo::FOURCC_BGRA, 32},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const SourceFormat& format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
  const int width = 1 + data[1] % 64;
  const int height = 1 + data[2] % 64;
  BITMAPINFOHEADER in{};
  in.biSize = sizeof in;
  in.biWidth = width;
  in.biHeight = height;
  in.biPlanes = 1;
  in.biBitCount = format.bitCount;
  in.biCompression = format.compression;
  BITMAPINFOHEADER out = in;
  out.biBitCount = 12;
  out.biCompression = WVideo::FOURCC_I420;
  if (format.compression == WVideo::FOURCC_I420) {
    out.biBitCount = 32;
    out.biCompression = WVideo::FOURCC_BGRA;
  }

  void* converter = TImage_Convert_Create();
  if (!converter) return 0;
  if (TImage_Convert_SetFormat(converter, &in, &out, false)) {
    const std::vector<uint8_t> picture(data + 3, data + size);
    // The output at its exact size, so that a write past it is caught.
    const int stride = out.biCompression == WVideo::FOURCC_BGRA ? 4 * width : width + (width & 1);
    const size_t chroma = out.biCompression == WVideo::FOURCC_BGRA ? 0 : 2 * size_t((stride + 1) / 2) * ((height + 1) / 2);
    std::vector<uint8_t> output(size_t(stride) * height + chroma);
    const int sourceStride = format.compression == WVideo::FOURCC_I420 ? width + (width & 1) : 0;
    TImage_Convert_Process(converter, picture.data(), uint32_t(picture.size()), sourceStride, output.data(), stride);
  }
  TImage_Convert_Destroy(&converter);
  return 0;
}
