#pragma once
// The VideoCoder API: the one door through which the engine opens, drives and closes
// video codecs. Start and stop calls may come from any thread; one handle is used by one
// thread at a time, and the API adds no lock around a wrapper.
#include <cstdint>

#include "third/VCodecWrapper/VCodecWrapper.h"

struct VideoCoderHandle {
  const VideoCodecDesc* desc;
  void* codec;
  uint8_t selfRendering;  // decoders only: the decoder draws the picture itself
};

bool VIDEO_Encode_IsHWEnabled();
// An empty handle when nothing opened; test it with VIDEO_Coder_IsValid.
VideoCoderHandle VIDEO_Encode_StartCompress(const Video_Encoder_Param* param, const BITMAPINFOHEADER* format);
bool VIDEO_Encode_Compress(const VideoSampleInfo* frame, VideoEncodedFrame* out, VideoCoderHandle handle);
void VIDEO_Encode_StopCompress(VideoCoderHandle* handle);

// Temporal support required, spatial not, no render target.
VideoCoderHandle VIDEO_Decode_StartDecompress(uint32_t codecId, const BITMAPINFOHEADER* format);
VideoCoderHandle VIDEO_Decode_StartDecompress3(uint32_t codecId, void* renderTarget, const BITMAPINFOHEADER* format,
                                               bool needTemporal, bool needSpatial);
bool VIDEO_Decode_Decompress(VideoDecodeBuffer* buffer, VideoCoderHandle handle);
bool VIDEO_Decode_DecompressEx(VideoDecodeBuffer* buffer, uint8_t copyOut, VideoCoderHandle handle);
bool VIDEO_Decode_SetParam(uint32_t id, void* value, VideoCoderHandle handle);
void VIDEO_Decode_StopDecompress(VideoCoderHandle* handle);

bool VIDEO_Coder_IsValid(VideoCoderHandle handle);
// 255 without a descriptor.
uint8_t VIDEO_Coder_GetCodecID(VideoCoderHandle handle);
