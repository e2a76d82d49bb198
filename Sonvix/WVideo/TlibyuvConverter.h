#pragma once
// The converter over libyuv. One side must be planar I420 ("I420", "IYUV" or "YV12"); the
// other is a capture or render format. RGB sides count as bottom-up pictures: their rows
// are flipped unless vflip says otherwise. Before libyuv runs, Convert refuses sizes that
// would make it read or write outside the buffers.
#include "Sonvix/WVideo/ImgConverterBase.h"

namespace WImageFilter {

class TlibyuvConverter : public CImgConverterBase {
 public:
  TlibyuvConverter() = default;
  ~TlibyuvConverter() override = default;

  bool SetBmpInfo(const BITMAPINFOHEADER& input, const BITMAPINFOHEADER& output, bool vflip) override;
  int Convert(const uint8_t* src, uint32_t srcLength, int srcStride, uint8_t* dst, int dstStride) override;
  int ConvertInPlace(uint8_t* buffer, uint32_t length, int srcStride) override;

  // libyuv's FourCC for a compression and bit count; false when refused.
  static bool MapCompression(uint32_t compression, int bitCount, uint32_t* fourcc, bool* bottomUp);

 private:
  // Bytes the destination needs at dstStride; negative when the stride is too small.
  int64_t DestinationBytes(int dstStride) const;

  BITMAPINFOHEADER m_input{};   // compression as libyuv's FourCC
  BITMAPINFOHEADER m_output{};  // likewise
  bool m_flip = false;          // negate the height of the side that is not I420
  bool m_toI420 = false;
  bool m_vFirst = false;  // the I420 side is "YV12"
  bool m_ready = false;   // the last SetBmpInfo succeeded
};

}  // namespace WImageFilter
