#pragma once
// A camera's capture parameters from its stored video parameters and the product's
// limits. Any thread.
#include <cstddef>
#include <cstdint>

#include "windows/client/base/SharedRecords.h"
#include "windows/client/meetingcore/AVParamRecords.h"

namespace meetingcore {

// The words of a capture parameter record.
enum : size_t {
  kCapWordMode = 0,
  kCapWordDevice = 1,
  kCapWordWidth = 2,
  kCapWordHeight = 3,
  kCapWordFrameRate = 4,
  kCapWordInput = 5,
  kCapWordStandard = 6,
  kCapWordDenoise = 7,
  kCapWordVFlip = 8,
  kCapWordBackground = 9,
  kCapWordHFlip = 10,
  kCapWordBeauty = 11,
  kCapWordEncoderId = 12,
  kCapWordEncoderMode = 13,
  kCapWordVbrQuality = 14,
  kCapWordKeyInterval = 15,
  kCapWordEncoderFrameRate = 31,
  kCapWordBitrate = 35,
};

// The product's limits: sizes in pixels, bitrate in kbit/s, frame rate per second.
struct VideoLimits {
  uint32_t maxWidth = 0;
  uint32_t maxHeight = 0;
  uint32_t maxKbps = 0;
  uint32_t maxFrameRate = 0;
};

// Fills `out`, which the caller has reset.
void MakeVideoCaptureParam(int32_t deviceId, const VideoParam& param, const VideoLimits& limits,
                           VideoCaptureParam* out);

}  // namespace meetingcore
