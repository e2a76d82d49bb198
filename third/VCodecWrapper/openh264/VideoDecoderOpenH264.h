#pragma once
// The OpenH264 decoder: one coded frame in, one contiguous I420 or YV12 picture of the
// output format out. One object is used by one thread at a time.
#include <cstdint>
#include <vector>

#include "third/VCodecWrapper/VCodecWrapper.h"

#include <wels/codec_api.h>

class CVideoDecoderOpenH264 {
 public:
  CVideoDecoderOpenH264() = default;
  virtual ~CVideoDecoderOpenH264();
  CVideoDecoderOpenH264(const CVideoDecoderOpenH264&) = delete;
  CVideoDecoderOpenH264& operator=(const CVideoDecoderOpenH264&) = delete;

  // A picture larger than the output format is refused (size 0, false): the caller's
  // buffer holds the format's image only.
  virtual bool Decode(VideoDecodeBuffer* buffer);
  virtual void Close();
  virtual bool Open(const BITMAPINFOHEADER* format);

 private:
  BITMAPINFOHEADER m_format{};
  ISVCDecoder* m_decoder = nullptr;
  void* m_converter = nullptr;  // only for YV12 output
  std::vector<uint8_t> m_scratch;
  uint32_t m_decoded = 0;
};
