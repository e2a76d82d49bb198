/*
 * Converts pictures between planar I420 and packed, semi-planar or MJPEG formats, with libyuv
 * doing the pixel work. SetBmpInfo comes first: it picks the direction, the order of the chroma
 * planes and the flip, and until it succeeds both conversion calls return -1. Convert checks the
 * sizes in 64 bits, then hands libyuv plane pointers cut from one contiguous buffer.
 * ConvertInPlace copies its buffer and sends the copy through Convert, so the same checks cover
 * it.
 */
#include "Sonvix/WVideo/TlibyuvConverter.h"

#include <libyuv/convert.h>
#include <libyuv/convert_from.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace WImageFilter {

namespace {

using WVideo::MakeFourCC;

constexpr uint32_t kARGB = MakeFourCC('A', 'R', 'G', 'B');
constexpr uint32_t kRGBO = MakeFourCC('R', 'G', 'B', 'O');
constexpr uint32_t kRGBP = MakeFourCC('R', 'G', 'B', 'P');
constexpr uint32_t k24BG = MakeFourCC('2', '4', 'B', 'G');
constexpr uint32_t kRAW = MakeFourCC('r', 'a', 'w', ' ');
constexpr uint32_t kBGR3 = MakeFourCC('B', 'G', 'R', '3');
constexpr uint32_t kV422 = MakeFourCC('V', '4', '2', '2');
constexpr uint32_t kBitfields = 3;

bool IsI420Side(uint32_t compression) {
  return compression == WVideo::FOURCC_I420 || compression == WVideo::FOURCC_YV12 ||
         compression == WVideo::FOURCC_IYUV;
}

// Rounds up, as the chroma of an odd side still covers its last column or row: 5 gives 3.
int64_t Half(int64_t n) { return (n + 1) / 2; }

// Bytes of one row of a packed format, 0 for the planar and coded ones.
int64_t PackedRowBytes(uint32_t fourcc, int64_t width) {
  switch (fourcc) {
    case kRGBO:
    case kRGBP:
      return width * 2;
    case k24BG:
    case kRAW:
    case kBGR3:
      return width * 3;
    case kARGB:
    case WVideo::FOURCC_RGBA:
    case WVideo::FOURCC_BGRA:
      return width * 4;
    case WVideo::FOURCC_YUY2:
    case WVideo::FOURCC_YUYV:
    case WVideo::FOURCC_UYVY:
    case WVideo::FOURCC_HDYC:
      // Two pixels share four bytes, so an odd width is padded to a pair: 5 pixels take 12 bytes.
      return Half(width) * 4;
    default:
      return 0;
  }
}

bool IsSemiPlanar(uint32_t fourcc) { return fourcc == WVideo::FOURCC_NV12 || fourcc == WVideo::FOURCC_NV21; }

// Bytes libyuv reads of a picture handed to it whole (it finds the rows itself).
int64_t TightPictureBytes(uint32_t fourcc, int64_t width, int64_t height) {
  // NV12 and NV21 interleave the two chroma planes without changing the total: 640x480 gives
  // 307200 + 2 * 320 * 240 = 460800.
  if (IsI420Side(fourcc) || IsSemiPlanar(fourcc)) return width * height + 2 * Half(width) * Half(height);
  return PackedRowBytes(fourcc, width) * height;
}

// An I420 picture at a Y stride, its chroma rows at half of it.
int64_t StridedI420Bytes(int64_t stride, int64_t height) { return stride * height + 2 * (stride / 2) * Half(height); }

void PrintInvalid() { std::printf("TlibyuvConverter::Convert,failed to convert data,invalid param.\n"); }

}  // namespace

// The bit count matters just for compressions 0 and 3; a FourCC passes whatever its bit count. On
// false *fourcc is untouched, but *bottomUp has been set.
bool TlibyuvConverter::MapCompression(uint32_t compression, int bitCount, uint32_t* fourcc, bool* bottomUp) {
  *bottomUp = true;
  if (compression == 0 || compression == kBitfields) {
    switch (bitCount) {
      case 15: *fourcc = kRGBO; return true;
      case 16: *fourcc = kRGBP; return true;
      case 24: *fourcc = k24BG; return true;
      case 32: *fourcc = kARGB; return true;
      default: return false;
    }
  }
  switch (compression) {
    case WVideo::FOURCC_RGB5: *fourcc = kRGBO; return true;
    case WVideo::FOURCC_RGB6: *fourcc = kRGBP; return true;
    case WVideo::FOURCC_RGBA:
    case WVideo::FOURCC_BGRA:
    case kARGB:
    case kRAW:
    case kBGR3:
    case k24BG:
      *fourcc = compression;
      return true;
    case WVideo::FOURCC_I420:
    case WVideo::FOURCC_YV12:
    case WVideo::FOURCC_IYUV:
    case WVideo::FOURCC_YUY2:
    case WVideo::FOURCC_YUYV:
    case WVideo::FOURCC_UYVY:
    case WVideo::FOURCC_HDYC:
    case WVideo::FOURCC_MJPG:
    case WVideo::FOURCC_NV12:
    case WVideo::FOURCC_NV21:
      *fourcc = compression;
      *bottomUp = false;
      return true;
    case kV422:
      *fourcc = WVideo::FOURCC_YUY2;
      *bottomUp = false;
      return true;
    default:
      return false;
  }
}

bool TlibyuvConverter::SetBmpInfo(const BITMAPINFOHEADER& input, const BITMAPINFOHEADER& output, bool vflip) {
  std::printf(
      "TlibyuvConverter::SetBmpInfo,set converter format,input compression = %u,bitcount = %d,output "
      "compression = %u,bitcount = %d,vflip = %d.\n",
      input.biCompression, input.biBitCount, output.biCompression, output.biBitCount, int(vflip));
  // Cleared first, so that after a refusal below Convert declines to run on half-updated members.
  m_ready = false;
  // The input is tested first: with I420 on both sides the picture goes through ConvertFromI420,
  // m_vFirst describes the source planes, and the output's plane order is left to its FourCC.
  if (IsI420Side(input.biCompression)) {
    m_toI420 = false;
    m_vFirst = input.biCompression == WVideo::FOURCC_YV12;
  } else if (IsI420Side(output.biCompression)) {
    m_toI420 = true;
    m_vFirst = output.biCompression == WVideo::FOURCC_YV12;
  } else {
    std::printf("TlibyuvConverter::SetBmpInfo,failed to set converter format,invalid input or output compression.");
    return false;
  }
  m_input = input;
  m_output = output;
  bool inputBottomUp = false;
  bool outputBottomUp = false;
  if (!MapCompression(input.biCompression, input.biBitCount, &m_input.biCompression, &inputBottomUp) ||
      !MapCompression(output.biCompression, output.biBitCount, &m_output.biCompression, &outputBottomUp)) {
    return false;
  }
  // The two reasons to flip cancel out. For 24-bit RGB input, vflip false gives false != true, so
  // the rows are flipped; vflip true leaves them as they are. NV12 input is flipped just when
  // vflip is set.
  m_flip = vflip != (m_toI420 ? inputBottomUp : outputBottomUp);
  m_ready = true;
  return true;
}

int64_t TlibyuvConverter::DestinationBytes(int dstStride) const {
  const int64_t width = m_output.biWidth;
  const int64_t height = m_output.biHeight;
  const int64_t stride = dstStride;
  const uint32_t fourcc = m_output.biCompression;
  if (m_toI420 || IsI420Side(fourcc)) {
    // Y rows of width, chroma rows of half of it at half the stride (libyuv rounds an odd
    // stride up when it writes planes).
    if (stride < width || stride / 2 < Half(width)) return -1;
    return stride * height + 2 * Half(stride) * Half(height);
  }
  if (IsSemiPlanar(fourcc)) {
    if (stride < 2 * Half(width)) return -1;
    return stride * (height + Half(height));
  }
  const int64_t row = PackedRowBytes(fourcc, width);
  // A zero row means no packed format: MJPG, for one, can be a source but not a destination.
  if (row == 0 || stride < row) return -1;
  return stride * height;
}

int TlibyuvConverter::Convert(const uint8_t* src, uint32_t srcLength, int srcStride, uint8_t* dst, int dstStride) {
  const int inWidth = m_input.biWidth;
  const int inHeight = m_input.biHeight;
  const int outWidth = m_output.biWidth;
  const int outHeight = m_output.biHeight;
  if (!m_ready || inWidth <= 0 || inHeight <= 0 || outWidth <= 0 || outHeight <= 0 || !src || !dst) {
    PrintInvalid();
    return -1;
  }
  // The output is cut from the input, never larger; both pictures stay within int.
  constexpr int64_t kMaxBytes = std::numeric_limits<int32_t>::max();
  // Convert is not told the size of dst, so this covers just the stride and the int range; the
  // caller must own dstBytes bytes there.
  const int64_t dstBytes = DestinationBytes(dstStride);
  if (outWidth > inWidth || outHeight > inHeight || dstBytes < 0 || dstBytes > kMaxBytes) {
    std::printf("TlibyuvConverter::Convert,failed to convert data,destination stride %d too small.\n", dstStride);
    return -1;
  }

  if (m_toI420) {
    const uint32_t fourcc = m_input.biCompression;
    // The length of a JPEG does not follow from its picture size, so libyuv has to judge it from
    // srcLength.
    if (fourcc != WVideo::FOURCC_MJPG) {
      // srcStride plays no part in this direction: ConvertToI420 takes the rows as tightly packed,
      // and padded ones would come out skewed.
      const int64_t need = TightPictureBytes(fourcc, inWidth, inHeight);
      if (need > kMaxBytes || int64_t(srcLength) < need) {
        std::printf("TlibyuvConverter::Convert,failed to convert data,source length %u below %lld.\n", srcLength,
                    static_cast<long long>(need));
        return -1;
      }
    }
    const int chromaStride = dstStride / 2;
    // The chroma planes follow Y back to back. Stride 640 and 480 rows put the first at 307200 and
    // the second at 307200 + 320 * 240 = 384000; YV12 keeps V in the first.
    uint8_t* first = dst + int64_t(dstStride) * outHeight;
    uint8_t* second = first + int64_t(chromaStride) * Half(outHeight);
    uint8_t* u = m_vFirst ? second : first;
    uint8_t* v = m_vFirst ? first : second;
    return libyuv::ConvertToI420(src, srcLength, dst, dstStride, u, chromaStride, v, chromaStride, 0, 0, inWidth,
                                 m_flip ? -inHeight : inHeight, outWidth, outHeight, libyuv::kRotate0, fourcc);
  }

  // From I420: the source planes at srcStride, as the destination's are in the other way.
  if (int64_t(srcStride) < 2 * Half(inWidth)) {
    std::printf("TlibyuvConverter::Convert,failed to convert data,source stride %d too small.\n", srcStride);
    return -1;
  }
  // The full input height counts even when fewer rows are converted, because the chroma planes
  // start behind all inHeight luma rows.
  const int64_t need = StridedI420Bytes(srcStride, inHeight);
  if (need > kMaxBytes || int64_t(srcLength) < need) {
    std::printf("TlibyuvConverter::Convert,failed to convert data,source length %u below %lld.\n", srcLength,
                static_cast<long long>(need));
    return -1;
  }
  int chromaStride = srcStride / 2;
  const uint8_t* y = src;
  const uint8_t* first = src + int64_t(srcStride) * inHeight;
  const uint8_t* second = first + int64_t(chromaStride) * Half(inHeight);
  // The last row kept is meant, so outHeight counts, not inHeight: stride 640 and 480 output rows
  // start y at 640 * 479 = 306560 and each chroma plane at 320 * 239 = 76480. The strides must
  // turn negative together with this, or the reads would run on past the planes.
  if (m_flip) {
    // Flip by reading the source from its last row up: libyuv's own flip (a negative
    // height) places planar outputs before the destination.
    y += int64_t(srcStride) * (outHeight - 1);
    first += int64_t(chromaStride) * (Half(outHeight) - 1);
    second += int64_t(chromaStride) * (Half(outHeight) - 1);
    srcStride = -srcStride;
    chromaStride = -chromaStride;
  }
  const uint8_t* u = m_vFirst ? second : first;
  const uint8_t* v = m_vFirst ? first : second;
  return libyuv::ConvertFromI420(y, srcStride, u, chromaStride, v, chromaStride, dst, dstStride, outWidth, outHeight,
                                 m_output.biCompression);
}

int TlibyuvConverter::ConvertInPlace(uint8_t* buffer, uint32_t length, int srcStride) {
  if (!m_ready) {
    PrintInvalid();
    return -1;
  }
  // Equal formats can only be two planar ones, since SetBmpInfo wants I420 on one side. The buffer
  // stays as it is and the return value is the bit count, not a libyuv result.
  if (m_input.biCompression == m_output.biCompression && m_input.biBitCount == m_output.biBitCount && !m_flip) {
    return m_output.biBitCount;
  }
  // Any bit count passes with a FourCC: the stride is worked out wide and must fit an int.
  const int64_t wideStride = int64_t(m_output.biBitCount / 8) * m_output.biWidth;
  if (wideStride > std::numeric_limits<int32_t>::max()) {
    PrintInvalid();
    return -1;
  }
  const int dstStride = int(wideStride);
  const int64_t dstBytes = DestinationBytes(dstStride);
  // The result must fit the buffer it replaces, which Convert cannot check for want of a
  // destination length. I420 to 32-bit RGB at 640x480 needs 1228800 bytes, while the source takes
  // 460800.
  if (!buffer || dstBytes < 0 || dstBytes > int64_t(length)) {
    PrintInvalid();
    return -1;
  }
  // Source and destination are the same memory, and libyuv would overwrite pixels it has yet to
  // read, so it reads from a copy.
  uint8_t* copy = CopyBuffer(length);
  if (!copy) return -1;
  std::memcpy(copy, buffer, length);
  return Convert(copy, length, srcStride, buffer, dstStride);
}

}  // namespace WImageFilter
