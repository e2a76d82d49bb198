#pragma once
// The OpenH264 simulcast encoder: up to four spatial layers, one output layer per spatial
// layer that produced data. One object is used by one thread at a time; OpenH264's own
// worker threads follow iMultipleThreadIdc.
#include <cstdint>

#include "third/VCodecWrapper/VCodecWrapper.h"

#include <wels/codec_api.h>

class CVideoEncoderOpenH264 {
 public:
  CVideoEncoderOpenH264() = default;
  ~CVideoEncoderOpenH264();
  CVideoEncoderOpenH264(const CVideoEncoderOpenH264&) = delete;
  CVideoEncoderOpenH264& operator=(const CVideoEncoderOpenH264&) = delete;

  bool Open(const BITMAPINFOHEADER* format, const Video_Encoder_Param* param);
  bool Encode(const VideoSampleInfo* frame, VideoEncodedFrame* out);
  bool Reconfigure(const Video_Encoder_Param* param);
  void Close();

 private:
  void FillParameters(SEncParamExt* p) const;

  BITMAPINFOHEADER m_format{};
  Video_Encoder_Param m_param{};
  ISVCEncoder* m_encoder = nullptr;
  SEncParamExt m_encParam{};
};

// Passes OpenH264's trace texts to the wrappers' log.
void OpenH264TraceHook(void* context, int level, const char* text);
extern const char* const kOpenH264EncoderSource;
