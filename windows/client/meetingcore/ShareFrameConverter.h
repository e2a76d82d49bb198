#pragma once
// A shared desktop's frame as the recording and live push take it: the 32-bit "ARGB"
// picture converted to I420 cropped to even sizes and, beyond 1920 x 1080, scaled to
// exactly that (no filter, the aspect not kept) into a buffer made once. Frames of a
// steady size allocate nothing after the first.
//
// Threads: not locked; its owner serialises the calls (MeetingAppShare's frame lock).
#include <cstdint>
#include <vector>

#include "Sonvix/WVncMP/VncShareFrame.h"

namespace meetingcore {

struct ShareFramePicture {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t size = 0;
  const uint8_t* data = nullptr;  // the converter's, valid until its next Convert
};

class ShareFrameConverter {
 public:
  static constexpr int kMaxWidth = 1920;
  static constexpr int kMaxHeight = 1080;
  static constexpr uint32_t kScaledSize = uint32_t(kMaxWidth) * kMaxHeight * 3 / 2;

  ShareFrameConverter();
  // False, nothing converted, without pixels, below 2 x 2, or when the record's data
  // size does not cover its rows.
  bool Convert(const VncShareFrame& frame, ShareFramePicture* out);

 private:
  std::vector<uint8_t> m_converted;  // at the frame's even size
  std::vector<uint8_t> m_scaled;     // kScaledSize bytes
};

}  // namespace meetingcore
