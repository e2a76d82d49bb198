#pragma once
// The codec wrapper contract and the registry of the wrappers linked into the program.
// A wrapper publishes a VideoCodecDesc: plain operations plus a few data words. The
// registry's functions may be called from any thread.
#include <cstdint>

#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "Sonvix/WVideo/VideoDefs.h"

constexpr uint32_t kVideoEncodedLayers = 4;

struct VideoEncodedLayer {
  const uint8_t* data;  // owned by the wrapper, valid until its next call
  uint32_t length;
  uint16_t width;
  uint16_t height;
  uint8_t spatialId;
  uint8_t temporalId;
  uint8_t keyFrame;
};

// What an encoder produces for one raw frame. The capture time is the sinks' u32.
struct VideoEncodedFrame {
  uint32_t outputTag;
  uint32_t layerCount;
  uint32_t captureTime;  // written by the caller, never by the codec layer
  VideoEncodedLayer layers[kVideoEncodedLayers];
};

// Where an asynchronous encoder hands each output record, on the thread that made it.
// SetEncoderOption kind 2 installs one.
class VideoCodecPluginCallback {
 public:
  virtual void OnVideoFrameEncoded(VideoEncodedFrame* frame) = 0;

 protected:
  ~VideoCodecPluginCallback() = default;
};
constexpr uint32_t kEncoderOptionFrameCallback = 2;

// One coded frame in, one picture out.
struct VideoDecodeBuffer {
  const uint8_t* input;
  uint32_t inputLength;
  uint8_t* output;  // holds the image of the output format given at open
  uint32_t outputSize;  // out: image bytes written, 0 when no picture came out
  uint8_t callerFlag;  // the caller's, not read by the codecs
  uint16_t width8;  // decoded width / 8 (OpenH264 only)
  uint16_t height8;
};

constexpr uint32_t kCodecNameChars = 65;

struct VideoCodecInfo {
  uint32_t revision;
  uint32_t codecId;
  uint32_t implementationId;
  uint8_t hardware;
  uint8_t selfRendering;  // the decoder draws the picture itself
  uint8_t canEncode;
  uint8_t canDecode;
  uint8_t temporalScalable;
  uint8_t spatialScalable;
  char name[kCodecNameChars + 1];
};

// Codec ids.
constexpr uint32_t kCodecWmv9 = 2;
constexpr uint32_t kCodecH264 = 3;
constexpr uint32_t kCodecVp8 = 6;
constexpr uint32_t kCodecVp9 = 7;
constexpr uint32_t kCodecH265 = 9;
// Implementation ids.
constexpr uint32_t kImplFFmpegDecoder = 4;
constexpr uint32_t kImplVideoToolbox = 8;
constexpr uint32_t kImplX264 = 35;
constexpr uint32_t kImplOpenH264 = 38;
constexpr uint32_t kImplMxStSvc = 39;

struct VideoCodecDesc {
  void (*GetCodecInfo)(VideoCodecInfo* info);
  void* (*OpenEncoder)(const Video_Encoder_Param* param, const BITMAPINFOHEADER* format);
  bool (*EncodeFrame)(void* handle, const VideoSampleInfo* frame, VideoEncodedFrame* out);
  bool (*SetEncoderOption)(void* handle, uint32_t kind, void* value);
  void (*CloseEncoder)(void* handle);
  void* (*OpenDecoder)(void* renderTarget, const BITMAPINFOHEADER* format);
  bool (*DecodeFrame)(void* handle, VideoDecodeBuffer* buffer, uint8_t copyOut);
  void (*CloseDecoder)(void* handle);
  void* reserved[3];
  bool (*SetDecoderParam)(void* handle, uint32_t id, void* value);
  uint32_t outputTag;  // the codec id an encoder's frames carry to their receivers
  uint8_t present;  // set by the loader
};

// (source path, line, level, text).
typedef void (*VCodecWrapperLogHook)(const char* source, int line, int level, const char* text);

constexpr int32_t kVCodecInvalidArg = int32_t(0x80070057);

extern "C" {
int32_t VCodecWrapper_GetCodecCount(int32_t* count);
int32_t VCodecWrapper_GetCodecDesc(int32_t index, VideoCodecDesc* out);
int32_t VCodecWrapper_SetLogCallback(VCodecWrapperLogHook hook);
void VCodecWrapper_Log(const char* source, const char* format, ...) __attribute__((format(printf, 2, 3)));
}

// Test seam: appends a descriptor after the linked wrappers (at most 8), or clears
// every added one with null. Lets tests stand in a hardware codec where none exists.
void VCodecWrapper_AddTestCodec(const VideoCodecDesc* desc);

// The linked wrappers' descriptors.
const VideoCodecDesc& OpenH264CodecDesc();
const VideoCodecDesc& X264CodecDesc();
const VideoCodecDesc& MxStSvcCodecDesc();
