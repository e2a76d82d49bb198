#pragma once
// Records shared by the whole video engine: the 40-byte picture format header, the
// FourCC values its compression word and the raw frame records carry, the encoder
// parameter record every planner, encoder and sink passes around, and the receivers'
// window sizes the planners fit a stream to.
#include <cstdint>

#pragma pack(push, 1)
// The picture format record. biCompression holds a FourCC, or 0 for uncompressed RGB
// whose bit count says 15, 16, 24 or 32 bits per pixel. A positive height of RGB is a
// bottom-up picture (the converter flips it unless told otherwise).
struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the picture format record is 40 bytes");

namespace WVideo {

// The four characters stored little-endian, as in biCompression.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}

// Pixel formats and stream types the engine tells apart.
inline constexpr uint32_t FOURCC_RGB = 0;  // uncompressed RGB
inline constexpr uint32_t FOURCC_I420 = MakeFourCC('I', '4', '2', '0');
inline constexpr uint32_t FOURCC_IYUV = MakeFourCC('I', 'Y', 'U', 'V');
inline constexpr uint32_t FOURCC_YV12 = MakeFourCC('Y', 'V', '1', '2');
inline constexpr uint32_t FOURCC_NV12 = MakeFourCC('N', 'V', '1', '2');
inline constexpr uint32_t FOURCC_NV21 = MakeFourCC('N', 'V', '2', '1');
inline constexpr uint32_t FOURCC_YUY2 = MakeFourCC('Y', 'U', 'Y', '2');
inline constexpr uint32_t FOURCC_YUYV = MakeFourCC('Y', 'U', 'Y', 'V');
inline constexpr uint32_t FOURCC_UYVY = MakeFourCC('U', 'Y', 'V', 'Y');
inline constexpr uint32_t FOURCC_HDYC = MakeFourCC('H', 'D', 'Y', 'C');
inline constexpr uint32_t FOURCC_RGB5 = MakeFourCC('R', 'G', 'B', '5');
inline constexpr uint32_t FOURCC_RGB6 = MakeFourCC('R', 'G', 'B', '6');
inline constexpr uint32_t FOURCC_RGBA = MakeFourCC('R', 'G', 'B', 'A');
inline constexpr uint32_t FOURCC_BGRA = MakeFourCC('B', 'G', 'R', 'A');
inline constexpr uint32_t FOURCC_MJPG = MakeFourCC('M', 'J', 'P', 'G');
inline constexpr uint32_t FOURCC_H264 = MakeFourCC('H', '2', '6', '4');
inline constexpr uint32_t FOURCC_H265 = MakeFourCC('H', '2', '6', '5');
inline constexpr uint32_t FOURCC_TEXT = MakeFourCC('T', 'E', 'X', 'T');

// The record of a planar I420 picture of the given size.
inline BITMAPINFOHEADER I420Header(int width, int height) {
  BITMAPINFOHEADER format{};
  format.biSize = sizeof(BITMAPINFOHEADER);
  format.biWidth = width;
  format.biHeight = height;
  format.biPlanes = 1;
  format.biBitCount = 12;
  format.biCompression = FOURCC_I420;
  format.biSizeImage = uint32_t(int64_t(width) * height * 3 / 2);
  return format;
}

}  // namespace WVideo

// The raw video frame record handed from capture through the processor to the encoder.
// Producers zero the whole record before filling it.
struct VideoSampleInfo {
  uint32_t width;
  uint32_t height;
  uint32_t dataType;  // FourCC, or 0 for uncompressed RGB
  uint64_t timeStamp;
  uint8_t* data;
  uint32_t length;
  uint8_t keyFrame;  // coded data: is a key frame; raw data to encode: key frame requested
  uint8_t encode;
  void* node;
  uint8_t reserved[16];
  uint32_t rotation;
};

constexpr uint32_t kMaxSpatialLayers = 4;
constexpr uint32_t kMaxTemporalLayers = 4;

// Per spatial layer i: its size, temporal-layer count, frame rate and the bit rates of
// its temporal layers t ([i][t], bits per second). Layer 0 is the smallest.
struct EncoderSvcInfo {
  int32_t nWidth[kMaxSpatialLayers] = {};
  int32_t nHeight[kMaxSpatialLayers] = {};
  int32_t nTemporalLayers[kMaxSpatialLayers] = {1, 0, 0, 0};
  int32_t nFrameRate[kMaxSpatialLayers] = {15, 0, 0, 0};
  uint32_t nBitrate[kMaxSpatialLayers][kMaxTemporalLayers] = {};
};

// What an encoder is opened with. A single-layer stream uses layer 0, temporal layer 0.
struct Video_Encoder_Param {
  int32_t nEncoderID = 3;  // 2 WMV9, 3 H.264, 6 VP8, 7 VP9, 9 H.265
  int32_t nEncoderMode = 1;
  int32_t nVBRQuality = 80;
  int32_t nKeyFrameInterval = 15;
  int32_t nSliceMaxSize = 0;
  int32_t nEncoderProfile = 0;
  int32_t nSpatialLayers = 1;  // layers in use, 1 to 4
  EncoderSvcInfo svc;
  int32_t rotationAngle = 0;  // degrees: 0, 90, 180 or 270
  uint32_t reserved = 0;
};
static_assert(sizeof(Video_Encoder_Param) == 41 * 4, "the encoder record is 41 words");

// One window a receiver shows the stream in; the value is only logged.
struct VideoWndInfo {
  uint16_t nWidth = 0;
  uint16_t nHeight = 0;
  int32_t nValue = 0;
};
