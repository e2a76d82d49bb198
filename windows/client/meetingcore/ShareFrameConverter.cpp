#include "windows/client/meetingcore/ShareFrameConverter.h"

#include <libyuv/convert.h>
#include <libyuv/scale.h>

namespace meetingcore {

ShareFrameConverter::ShareFrameConverter() : m_scaled(kScaledSize) {}

bool ShareFrameConverter::Convert(const VncShareFrame& frame, ShareFramePicture* out) {
  if (!out || !frame.data || frame.width < 2 || frame.height < 2) return false;
  const uint64_t width = uint64_t(frame.width), height = uint64_t(frame.height);
  const uint64_t stride = frame.stride > 0 ? uint64_t(frame.stride) : width * 4;
  // The record's size is the sender's word: rows it does not cover are never read.
  if (stride < width * 4 || frame.size < width * height * 4 || frame.size < stride * (height - 1) + width * 4)
    return false;
  const int w = frame.width & ~1, h = frame.height & ~1;
  const int chroma = frame.width / 2;
  const size_t size = size_t(h) * w + size_t(chroma) * h;
  if (m_converted.size() != size) m_converted.assign(size, 0);
  uint8_t* y = m_converted.data();
  uint8_t* u = y + size_t(h) * w;
  uint8_t* v = u + size_t(chroma) * (h / 2);
  libyuv::ARGBToI420(frame.data, int(stride), y, w, u, chroma, v, chroma, w, h);
  if (frame.width <= kMaxWidth && frame.height <= kMaxHeight) {
    *out = {uint32_t(w), uint32_t(h), uint32_t(size), y};
    return true;
  }
  uint8_t* sy = m_scaled.data();
  uint8_t* su = sy + size_t(kMaxWidth) * kMaxHeight;
  uint8_t* sv = su + size_t(kMaxWidth / 2) * (kMaxHeight / 2);
  libyuv::I420Scale(y, w, u, chroma, v, chroma, w, h, sy, kMaxWidth, su, kMaxWidth / 2, sv, kMaxWidth / 2, kMaxWidth,
                    kMaxHeight, libyuv::kFilterNone);
  *out = {uint32_t(kMaxWidth), uint32_t(kMaxHeight), kScaledSize, sy};
  return true;
}

}  // namespace meetingcore
