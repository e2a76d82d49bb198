#include "Sonvix/WVideo/ImageConvert.h"

#include <cstdio>
#include <new>

#include "Sonvix/WVideo/TlibyuvConverter.h"

void* TImage_Convert_Create() { return new (std::nothrow) WImageFilter::TlibyuvConverter(); }

bool TImage_Convert_SetFormat(void* handle, const BITMAPINFOHEADER* input, const BITMAPINFOHEADER* output,
                              bool vflip) {
  if (!handle || !input || !output) {
    const BITMAPINFOHEADER none{};
    const BITMAPINFOHEADER& in = input ? *input : none;
    const BITMAPINFOHEADER& out = output ? *output : none;
    std::printf(
        "Failed to set converter format,input compression = %u,bitcount = %d,output compression = %u,bitcount = "
        "%d.\n",
        in.biCompression, in.biBitCount, out.biCompression, out.biBitCount);
    return false;
  }
  return static_cast<WImageFilter::TlibyuvConverter*>(handle)->SetBmpInfo(*input, *output, vflip);
}

int TImage_Convert_Process(void* handle, const uint8_t* src, uint32_t srcLength, int srcStride, uint8_t* dst,
                           int dstStride) {
  if (!handle) return -1;
  return static_cast<WImageFilter::TlibyuvConverter*>(handle)->Convert(src, srcLength, srcStride, dst, dstStride);
}

void TImage_Convert_Destroy(void** handle) {
  if (!handle || !*handle) return;
  delete static_cast<WImageFilter::TlibyuvConverter*>(*handle);
  *handle = nullptr;
}

bool VideoCspToBitmapInfo(int csp, int width, int height, BITMAPINFOHEADER* out) {
  struct Row {
    uint32_t compression;
    uint16_t planes;
    uint16_t bitCount;
  };
  static constexpr Row kRows[] = {
      {WVideo::FOURCC_I420, 3, 12}, {WVideo::FOURCC_YV12, 3, 12}, {WVideo::FOURCC_YUYV, 1, 16},
      {WVideo::FOURCC_UYVY, 1, 16}, {WVideo::FOURCC_RGB5, 1, 16}, {WVideo::FOURCC_RGB6, 1, 16},
      {WVideo::FOURCC_RGB, 1, 24},  {WVideo::FOURCC_RGB, 1, 32},  {WVideo::FOURCC_NV12, 2, 12},
      {WVideo::FOURCC_NV21, 2, 12}, {WVideo::FOURCC_RGBA, 1, 32}, {WVideo::FOURCC_BGRA, 1, 32},
  };
  if (!out || csp < 1 || csp > int(sizeof kRows / sizeof kRows[0])) return false;
  const Row& row = kRows[csp - 1];
  *out = BITMAPINFOHEADER{};
  out->biSize = sizeof(BITMAPINFOHEADER);
  out->biWidth = width;
  out->biHeight = height;
  out->biPlanes = row.planes;
  out->biBitCount = row.bitCount;
  out->biCompression = row.compression;
  out->biSizeImage = uint32_t(int64_t(width) * height * row.bitCount / 8);
  return true;
}

bool GetI420Format(const BITMAPINFOHEADER& input, BITMAPINFOHEADER* out) {
  const uint32_t c = input.biCompression;
  const bool planar = c == WVideo::FOURCC_I420 || c == WVideo::FOURCC_YV12 || c == WVideo::FOURCC_IYUV;
  if (out) {
    *out = input;
    if (!planar) {
      out->biPlanes = 3;
      out->biBitCount = 12;
      out->biCompression = WVideo::FOURCC_I420;
      out->biSizeImage = uint32_t(int64_t(input.biWidth) * input.biHeight * 12 / 8);
    }
  }
  return planar;
}
