#pragma once
// The node of camera-coded streams ("H264" or "H265"): finds key frames and picture
// sizes, and passes the coded data on unchanged.
#include "Sonvix/WVideo/PreProcess/VideoPreProcessBase.h"

namespace WVideo {

// Bytes of a coded picture of this length that the key-frame scan looks at.
int CodedKeyScanLength(uint32_t length);

class CVideoPreProcessBaseH264 : public CVideoPreProcessBase {
 public:
  CVideoPreProcessBaseH264() = default;

  bool GetCodedSize(VideoSampleInfo* sample) override;
  // Answers whether the picture is a key frame.
  bool Process(VideoSampleInfo* in, VideoSampleInfo* out) override;
  bool Uninit() override { return true; }
  bool SetPreProcessNodeParam(NodeParam* param) override;
  bool SetEncodeFormat(const BITMAPINFOHEADER*, const Video_Encoder_Param*, bool) override { return true; }
  void SetText3(int32_t, const wchar_t*, uint32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void SetText2(const wchar_t*, uint32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void SetText(const wchar_t*) override {}

 private:
  BITMAPINFOHEADER m_streamFormat{};
};

}  // namespace WVideo
