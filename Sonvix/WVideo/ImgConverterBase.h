#pragma once
// The abstract picture converter: set the two formats once, then convert pictures
// between them. One owner thread at a time.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Sonvix/WVideo/VideoDefs.h"

namespace WImageFilter {

class CImgConverterBase {
 public:
  CImgConverterBase() = default;
  virtual ~CImgConverterBase() = default;
  CImgConverterBase(const CImgConverterBase&) = delete;
  CImgConverterBase& operator=(const CImgConverterBase&) = delete;

  // False when the pair cannot be converted; the converter is then unusable.
  virtual bool SetBmpInfo(const BITMAPINFOHEADER& input, const BITMAPINFOHEADER& output, bool vflip) = 0;
  // 0 on success. The destination holds the output picture at dstStride.
  virtual int Convert(const uint8_t* src, uint32_t srcLength, int srcStride, uint8_t* dst, int dstStride) = 0;
  // Converts a picture into the same buffer of length bytes, through a copy.
  virtual int ConvertInPlace(uint8_t* buffer, uint32_t length, int srcStride) = 0;

 protected:
  // A copy buffer of at least length bytes, kept for later calls; null when it cannot grow.
  uint8_t* CopyBuffer(size_t length);

 private:
  std::unique_ptr<uint8_t[]> m_copy;
  size_t m_copyCapacity = 0;
};

}  // namespace WImageFilter
