// A picture as a camera hands it over: the coded-stream node (key-frame scan and SPS size
// of "H264" and "H265" data) and the raw node on motion-JPEG, flipped, rotated and
// scaled. The first byte picks the path; the rest is the picture.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sonvix/WVideo/PreProcess/VideoPreProcessNodeH264.h"
#include "Sonvix/WVideo/PreProcess/VideoPreProcessNodeYuv.h"

namespace {

void CodedNode(uint32_t type, std::vector<uint8_t>& picture) {
  WVideo::CVideoPreProcessBaseH264 node;
  WVideo::NodeParam param{};
  param.format.biCompression = type;
  node.SetPreProcessNodeParam(&param);
  VideoSampleInfo in{};
  in.dataType = type;
  in.data = picture.data();
  in.length = uint32_t(picture.size());
  VideoSampleInfo out{};
  node.Process(&in, &out);
  node.GetCodedSize(&in);
}

void MotionJpeg(uint8_t mode, std::vector<uint8_t>& picture) {
  WVideo::CVideoPreProcessBaseYuv node(1);
  WVideo::NodeParam param{};
  param.format.biSize = 40;
  param.format.biWidth = 64;
  param.format.biHeight = 48;
  param.format.biPlanes = 1;
  param.format.biBitCount = 24;
  param.format.biCompression = WVideo::FOURCC_MJPG;
  param.rotation = (mode & 3) * 90;
  param.vflip = (mode >> 2) & 1;
  param.hflip = (mode >> 3) & 1;
  node.SetPreProcessNodeParam(&param);
  BITMAPINFOHEADER encode = param.format;
  encode.biCompression = WVideo::FOURCC_I420;
  encode.biBitCount = 12;
  encode.biWidth = 32;
  encode.biHeight = 24;
  encode.biSizeImage = 32 * 24 * 3 / 2;
  node.SetEncodeFormat(&encode, nullptr, false);
  VideoSampleInfo in{};
  in.width = 64;
  in.height = 48;
  in.dataType = WVideo::FOURCC_MJPG;
  in.data = picture.data();
  in.length = uint32_t(picture.size());
  VideoSampleInfo out{};
  node.Process(&in, &out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // An exact copy, so that reading one byte past the end is caught.
  std::vector<uint8_t> picture(data + 1, data + size);
  switch (data[0] >> 6) {
    case 0:
      CodedNode(WVideo::FOURCC_H264, picture);
      break;
    case 1:
      CodedNode(WVideo::FOURCC_H265, picture);
      break;
    default:
      MotionJpeg(data[0], picture);
      break;
  }
  return 0;
}
