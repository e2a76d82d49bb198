/*
 * Copies a camera's stored settings into the words of a capture record, then fits them to the
 * limits. The order of the second part matters: the size is capped before a table resolution is
 * chosen by height, and the bitrate is capped before the encoder mode is derived from it.
 */
#include "windows/client/meetingcore/VideoCaptureParamMaker.h"

#include <algorithm>

#include "windows/client/meetingcore/CaptureResolutionTable.h"

namespace meetingcore {

namespace {

// Stored values 0, 1 and 3 become 2, 1 and 0; anything else, 2 included, becomes 3.
uint32_t CaptureModeOf(int32_t videoModal) {
  switch (videoModal) {
    case 0:
      return 2;
    case 1:
      return 1;
    case 3:
      return 0;
    default:
      return 3;
  }
}

}  // namespace

void MakeVideoCaptureParam(int32_t deviceId, const VideoParam& param, const VideoLimits& limits,
                           VideoCaptureParam* out) {
  if (!out) return;
  auto& w = out->words;
  w[kCapWordMode] = CaptureModeOf(param.nVideoModal);
  w[kCapWordDevice] = uint32_t(deviceId);
  w[kCapWordWidth] = uint32_t(param.nWidth);
  w[kCapWordHeight] = uint32_t(param.nHeight);
  w[kCapWordFrameRate] = uint32_t(param.nFrameRate);
  w[kCapWordInput] = uint32_t(param.nVideoInput);
  w[kCapWordStandard] = uint32_t(param.nVideoStandard);
  w[kCapWordDenoise] = uint32_t(param.nDenoise);
  w[kCapWordVFlip] = uint32_t(param.nVSlip);
  w[kCapWordBackground] = uint32_t(param.nVirtualBgIndex);
  w[kCapWordHFlip] = param.nHSlip > 0 ? 1 : 0;
  w[kCapWordBeauty] = uint32_t(param.nBeautyLevel);
  w[kCapWordEncoderId] = uint32_t(param.nEncoderID);
  w[kCapWordEncoderMode] = uint32_t(param.nEncoderMode);
  w[kCapWordVbrQuality] = uint32_t(param.nVBRQuality);
  w[kCapWordKeyInterval] = uint32_t(param.nKeyFrameInterval);
  w[kCapWordEncoderFrameRate] = uint32_t(param.nFrameRate);
  w[kCapWordBitrate] = uint32_t(param.nBitrate);

  // Width and height are capped separately, so the proportions can change: 1920x1080 under limits
  // of 1280x1080 becomes 1280x1080.
  w[kCapWordWidth] = std::min(w[kCapWordWidth], limits.maxWidth);
  w[kCapWordHeight] = std::min(w[kCapWordHeight], limits.maxHeight);
  if (IsShareDongleVideo()) {
    const CaptureResolution* table = CaptureResolutionTable();
    // Looks for the tallest row no higher than the capped height; among rows of equal height the
    // first wins. If no row fits, the capped size stays.
    const CaptureResolution* best = nullptr;
    for (size_t i = 0; i < kCaptureResolutionRows; ++i)
      if (uint32_t(table[i].height) <= w[kCapWordHeight] && (!best || table[i].height > best->height)) best = &table[i];
    if (best) {
      w[kCapWordWidth] = uint32_t(best->width);
      w[kCapWordHeight] = uint32_t(best->height);
    }
  }
  // The limit is multiplied in 64 bits because large kbit/s values times 1000 would overflow 32
  // bits.
  w[kCapWordBitrate] = uint32_t(std::min<uint64_t>(w[kCapWordBitrate], uint64_t(limits.maxKbps) * 1000u));
  const uint32_t frameRate = w[kCapWordFrameRate];
  if (frameRate > limits.maxFrameRate) {
    const uint32_t oldEncoderRate = w[kCapWordEncoderFrameRate];
    w[kCapWordFrameRate] = limits.maxFrameRate;
    // The encoder rate and key interval shrink in proportion, so key frames stay equally far apart
    // in time. With rate 30, limit 15 and interval 60, the encoder rate becomes 15 and the
    // interval 30, still two seconds.
    const uint32_t newEncoderRate = uint32_t(uint64_t(limits.maxFrameRate) * oldEncoderRate / frameRate);
    w[kCapWordEncoderFrameRate] = newEncoderRate;
    // A zero rate keeps the interval rather than dividing by it.
    if (oldEncoderRate != 0)
      w[kCapWordKeyInterval] = uint32_t(uint64_t(w[kCapWordKeyInterval]) * newEncoderRate / oldEncoderRate);
  }
  // A stored mode of 1 is kept. Otherwise the capped bitrate decides: 512000 gives 2, 512001 gives
  // 1.
  if (w[kCapWordEncoderMode] != 1) w[kCapWordEncoderMode] = w[kCapWordBitrate] > 512000 ? 1 : 2;
}

}  // namespace meetingcore
